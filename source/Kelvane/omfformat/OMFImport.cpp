// Opening an OMF file for import and reading it into a destination format: media first, then
// every composition, then the hand-over of the list of track lists.
#include <cassert>
#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/read/OMFComposition.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/read/ImportState.h"
#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// Which of the media counts a media data object of this class raises.
std::int32_t* MediaCountFor(COMFFormat& format, const char classID[4]) {
  // The class ID is four bytes without a terminating null, hence memcmp and not a string
  // comparison.
  auto is = [&](const char* id) { return std::memcmp(classID, id, 4) == 0; };
  if (is("AIFC") || is("AIFD") || is("AIFF")) return &format.m_nAiffMediaCount;
  if (is("WAVE") || is("WAVD")) return &format.m_nWaveMediaCount;
  if (is("SD2D")) return &format.m_nSd2MediaCount;
  return nullptr;
}

// The total comes from the array's size, the class counts from the objects that could be read, so
// the class counts may add up to less than the total. In 1.x files the media data is listed in a
// mob index and the class is read from another property than in 2.x.
void CountMediaData(COMFFormat& format, ToolkitFile* file, bool is1x) {
  ToolkitObject head = omfsFileGetHead(file);
  std::int32_t count = 0;
  if (is1x) {
    if (omfsArrayPropCount(file, head, OMFI_MediaData, omfi_MobIndex, 20, &count) != OM_ERR_NONE) count = 0;
  } else {
    count = omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
  }
  if (count < 0) count = 0;
  format.m_nMediaDataCount = count;
  format.m_nAiffMediaCount = format.m_nSd2MediaCount = format.m_nWaveMediaCount = 0;
  format.m_nStereoClipCount = 0;
  // The toolkit numbers array elements from 1, so the last index is count itself.
  for (std::int32_t i = 1; i <= count; ++i) {
    ToolkitObject object = nullptr;
    char classID[4] = {};
    omfErr_t code;
    if (is1x) {
      UID id{};
      code = omfsGetMobIndexEntry(file, head, OMFI_MediaData, i, &id, &object);
      if (code == OM_ERR_NONE) code = omfsPropertyReadData(file, object, OMFI_ObjID, 0, false, omfi_ObjectTag, 4, classID);
    } else {
      code = omfsGetObjRefArrayElem(file, head, OMFI_HEAD_MediaData, i, &object);
      if (code == OM_ERR_NONE)
        code = omfsPropertyReadData(file, object, OMFI_OOBJ_ObjClass, 0, false, omfi_ClassID, 4, classID);
    }
    // One unreadable object is passed over and does not spoil the counts of the others.
    if (code != OM_ERR_NONE) continue;
    if (std::int32_t* counter = MediaCountFor(format, classID)) ++*counter;
  }
}

// Entries are read in order and each overwrites the one before, so the last that resolves supplies
// the names. A version that cannot be read leaves the earlier one: if the second of two entries
// has none, the result is the second's names with the first's version. With no entries the names
// stay as OpenForImport emptied them.
void ReadIdentification(COMFFormat& format, ToolkitFile* file, bool is1x) {
  ToolkitObject head = omfsFileGetHead(file);
  // Stored references are 4 bytes in 2.x containers and 8 in 1.x ones.
  const std::int32_t keySize = is1x ? 8 : 4;
  std::int32_t count = 0;
  if (omfsArrayPropCount(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, keySize, &count) !=
      OM_ERR_NONE)
    count = 0;
  format.m_productVersion = ProductVersion{};
  for (std::int32_t i = 1; i <= count; ++i) {
    // Each element is a reference key; the object is what it resolves to.
    unsigned char key[16] = {};
    ToolkitObject ident = nullptr;
    if (omfsArrayPropReadElem(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, keySize, i, key) !=
            OM_ERR_NONE ||
        omfsObjRefResolveKey(file, key, &ident) != OM_ERR_NONE || !ident)
      continue;
    if (omfsGetStringProp(file, ident, OMFI_IDNT_CompanyName, format.m_szCompanyName, 256) != OM_ERR_NONE)
      std::snprintf(format.m_szCompanyName, sizeof format.m_szCompanyName, "%s", "<Not Specified>");
    if (omfsGetStringProp(file, ident, OMFI_IDNT_ProductName, format.m_szProductName, 256) != OM_ERR_NONE)
      std::snprintf(format.m_szProductName, sizeof format.m_szProductName, "%s", "<Not Specified>");
    ProductVersion version{};
    if (omfsGetProductVersionProp(file, ident, OMFI_IDNT_ProductVersion, &version) == OM_ERR_NONE)
      format.m_productVersion = version;
  }
}

// The file's composition mobs in turn; null once there is none left. A failed step raises.
class CompositionWalk {
 public:
  // The criteria are a member because every step passes their address, and the iterator is a
  // member so that it is destroyed even when a step raises.
  explicit CompositionWalk(ToolkitFile* file) : m_file(file), m_iter(file), m_criteria(CompositionMobCriteria()) {}
  ToolkitObject Next() {
    ToolkitObject mob = nullptr;
    const omfErr_t code = omfiFileWalkMobs(m_iter.get(), m_file, &m_criteria, &mob);
    if (code == OM_ERR_NO_MORE_OBJECTS) return nullptr;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    // Checked after each step, so a caller never gets a mob from a file handle that has become
    // invalid.
    if (!omfsFileIsValid(m_file)) RaiseOmfError(OM_ERR_BAD_FHDL);
    if (!mob) RaiseOmfError(OM_ERR_NULLOBJECT);
    return mob;
  }
  // Ends the walk now, raising a failure.
  void Close() { m_iter.Destroy(); }

 private:
  ToolkitFile* m_file;
  ScopedIterator m_iter;
  ToolkitSearchCriteria m_criteria;
};

// The start timecode of the first composition that has one; the edit rate of every timecode
// track looked at is kept, as the toolkit's search writes it.
void ScanCompositionTimecode(COMFFormatPrivate& state, Rational* editRate, TimecodeValue* timecode) {
  ToolkitFile* file = state.m_hFile;
  CompositionWalk walk(file);
  while (ToolkitObject mob = walk.Next()) {
    ReadCompositionMobName(state, mob);
    // Only the timecode search is guarded: a composition whose timecode fails is logged and the
    // next one tried, while a failure of the walk itself goes on to the caller.
    try {
      std::int64_t length = 0;
      if (FindMobTimecode(file, mob, &length, timecode, editRate)) {
        LogPrintf(1, 0, " TC: start %d rate %d fps %s", static_cast<int>(timecode->startFrame),
                  static_cast<int>(timecode->fps), timecode->drop == 1 ? "Drop" : "ND");
        // Leaves the loop, not the function, so the walk is still closed with its failure check.
        break;
      }
    } catch (int) {
      LogPrintf(1, 0, "%s", "OMF Composition Timecode Import Failed");
    }
  }
  walk.Close();
}

}  // namespace

// Reports its own findings as return codes. The handle is stored before validity and revision are
// tested, so the private state holds it also when one of those tests returns an error.
omfErr_t COMFFormat::OpenForImport(const char* path) {
  m_nMediaDataCount = 0;
  COMFFormatPrivate& state = *m_pPrivate;
  ToolkitFile* file = nullptr;
  omfErr_t code = omfsFileOpenForRead(path, omfsActiveSession, &file);
  if (code != OM_ERR_NONE) {
    m_pOpenSession = omfsActiveSession;
    return code;
  }
  state.m_hFile = file;
  m_szCompanyName[0] = '\0';
  m_szProductName[0] = '\0';
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  // Preset to 2.x, which is what remains if the query writes nothing.
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  state.m_nRevision = revision;
  if (revision != kOmfRev1x && revision != kOmfRev2x) return OM_ERR_FILEREV_NOT_SUPP;
  LogPrintf(1, 0, "%s", revision == kOmfRev1x ? "OMFI File Revision: 1.0\n\n" : "OMFI File Revision: 2.0\n\n");
  CountMediaData(*this, file, revision == kOmfRev1x);
  m_nRevision = revision;
  ReadIdentification(*this, file, revision == kOmfRev1x);
  return OM_ERR_NONE;
}

// Works on the file that OpenForImport left in the private state, so that call must have succeeded
// first; the path is not used. The only false result is a file without a sound data kind. Later
// trouble with the media gives a warning and the import goes on, while toolkit failures outside a
// guarded step leave as a thrown int.
bool COMFFormat::Import(const char* path, const char* assetFolder, IMediaFormat* destination, const char* omfFolder,
                        const char* assetFolderAgain) {
  (void)path;
  COMFFormatPrivate& state = *m_pPrivate;
  if (m_pProgress) {
    m_pProgress->CreateDlg();
    // Registered before the toolkit work begins, so that RaiseOmfError can add its warnings to
    // this dialog.
    SetRaiseProgress(m_pProgress);
  }
  ToolkitFile* file = state.m_hFile;
  if (file && omfsFileIsValid(file)) {
    std::int32_t revision = state.m_nRevision;
    omfsFileGetRevision(file, &revision);
    state.m_nRevision = revision;
  }
  m_pOpenSession = omfsActiveSession;
  m_nRevision = state.m_nRevision;

  omfErr_t status = OM_ERR_NONE;
  state.m_hSoundKind = nullptr;
  // A lookup that fails and one that finds nothing are treated alike: both end with a null kind.
  if (omfiDatakindFindByName(file, kSoundKind, &state.m_hSoundKind, &status) != OM_ERR_NONE) state.m_hSoundKind = nullptr;
  if (!state.m_hSoundKind) {
    LogPrintf(1, 0, "%s", "File has no sound data");
    if (m_pProgress) m_pProgress->AddToWarning("File has no sound data", 3501, 0);
    return false;
  }

  // These defaults stand when no timecode is found: 108000 frames at 30 per second are 3600
  // seconds, a start of one hour.
  Rational editRate{30, 1};
  TimecodeValue timecode{108000, 0, 30};
  state.m_hTimecodeKind = nullptr;
  if (omfiDatakindFindByName(file, kTimecodeKind, &state.m_hTimecodeKind, &status) != OM_ERR_NONE)
    state.m_hTimecodeKind = nullptr;
  if (!state.m_hTimecodeKind)
    LogPrintf(1, 0, "%s", "File has no timecode data");
  else
    ScanCompositionTimecode(state, &editRate, &timecode);

  m_editRate = {static_cast<std::uint32_t>(editRate.numerator), static_cast<std::uint32_t>(editRate.denominator)};
  m_timecode = timecode;
  state.m_timecode = timecode;
  // A numerator of 0 marks the rate as not yet known; it must be set before ImportMedia, because
  // the test after that call relies on it.
  state.m_sampleRate = {0, 1};
  state.m_nFilesWritten = state.m_nFilesNotWritten = 0;
  state.m_strAssetFolder = assetFolder ? assetFolder : "";
  state.m_pOwner = this;
  state.m_pOwnerMediaDataCount = &m_nMediaDataCount;
  state.m_pOwnerStereoClipCount = &m_nStereoClipCount;

  // Failure here does not end the import: the compositions are still read and handed over.
  if (!state.ImportMedia(destination, assetFolder, m_pProgress)) {
    LogPrintf(1, 0, "%s", "ImportMedia: no media found or aborted");
    if (m_pProgress) m_pProgress->AddToWarning("ImportMedia: no media found or aborted", 3502, 0);
  }
  // True only if something failed and nothing succeeded: 0 written and 3 not written give true, 1
  // and 2 give false, and a file with no audio to convert gives false as well.
  m_bNoMediaWritten = state.m_nFilesNotWritten > 0 && state.m_nFilesWritten == 0;
  // With no rate from the media the edit rate stands in, which is 30/1 when the timecode scan
  // changed nothing.
  if (state.m_sampleRate.numerator == 0) state.m_sampleRate = m_editRate;
  m_sampleRate = state.m_sampleRate;

  KvTrackLists* lists = state.ImportCompositions(destination, omfFolder, assetFolderAgain, m_pProgress);
  destination->SetTrackList(lists);

  state.Clear();
  // The handle is dropped before the close, so that a close that raises leaves no stale handle in
  // the state.
  state.m_hFile = nullptr;
  Check(omfsFileCloseAndFree(file));
  return true;
}

// Each composition mob is read through a temporary COMFComposition into a target made by the
// destination, and the target's tracks are moved into m_pTrackList. The caller receives that list
// and the member becomes null, so a further call needs a new list in place first.
KvTrackLists* COMFFormatPrivate::ImportCompositions(IMediaFormat* destination, const char* omfFolder,
                                                    const char* assetFolder, CProgressDlg* progress) {
  assert(m_pTrackList);
  ToolkitFile* file = m_hFile;
  if (!file || !omfsFileIsValid(file)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (omfsFileIsRaw(file)) RaiseOmfError(OM_ERR_FILE_NOT_OMFI);

  std::int32_t compositionCount = 0;
  Check(omfiMobListCountKind(file, kCompMob, &compositionCount));
  LogPrintf(1, 0, "File has %d composition(s)", static_cast<int>(compositionCount));

  // All slots are cleared first, so a definition the file lacks reads as null and a 1.x file
  // leaves every slot null. The index links EffectIdentifier to the slot, so both must keep the
  // order of EffectDefIndex.
  for (ToolkitObject& def : m_hEffectDefs) def = nullptr;
  if (m_nRevision == kOmfRev2x) {
    for (int i = 0; i < kEffectDefCount; ++i) {
      omfErr_t err = OM_ERR_NONE;
      ToolkitObject def = nullptr;
      if (omfiEffectDefFindByID(file, EffectIdentifier(i).c_str(), &def, &err) == OM_ERR_NONE) m_hEffectDefs[i] = def;
    }
  }

  CompositionWalk walk(file);
  std::int32_t ordinal = 0;
  while (ToolkitObject mob = walk.Next()) {
    ++ordinal;
    std::string name = ReadCompositionMobName(*this, mob);
    LogPrintf(1, 0, "Importing Composition %s", name.c_str());
    // The ordinal counts named compositions too: if only the second of three has no name, it gets
    // the default name followed by 2. A lone composition gets the default name without a number.
    if (name.empty()) {
      name = m_strDefaultCompositionName;
      if (compositionCount > 1) name += std::to_string(ordinal);
    }
    COMFComposition composition(this, file, mob, name);
    // Declared outside the try block so that the target is closed after a failed import as well.
    // In that case DetachTrackList is not reached and no partial track list is added.
    IMediaComposition* target = nullptr;
    try {
      target = destination->CreateComposition(&composition, omfFolder, assetFolder);
      if (target) {
        target->SetParentObj(this);
        composition.Import(target, progress);
        CTList<CKvOmfTrack*>* tracks = target->DetachTrackList();
        if (tracks)
          m_pTrackList->AddTail(tracks);
        else
          LogPrintf(1, 0, "%s", "COMFComposition::Import returned NULL tracklist");
      }
    } catch (int) {
      LogPrintf(1, 0, "%s", "OMF Composition Import Failed");
    }
    if (target) target->Close();
  }
  // Closed while the member still holds the list: if this raises, the list remains with the
  // private state and is not lost.
  walk.Close();
  KvTrackLists* lists = m_pTrackList;
  m_pTrackList = nullptr;
  return lists;
}
