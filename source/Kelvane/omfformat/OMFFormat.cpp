/*
 * Ties the toolkit session to the lifetime of the format objects: the first one alive starts it
 * and the last one ends it. An export builds its state on the stack of COMFFormat::Export, and the
 * step methods reach that state through m_pExport, so they work only while that call runs.
 * CKvOmf::Export wraps the whole job in a temporary format object. For a conversion into OMF,
 * CreateComposition makes the file and its composition mob and records both in the private state.
 */
#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/read/ImportState.h"

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfformat/read/OMFComposition.h"
#include "Kelvane/omfformat/write/OMFExportState.h"
#include "common/Log.h"
#include "omfi/OMToolkitWrite.h"


namespace {

std::uint32_t g_nLiveFormats = 0;

omfErr_t AlwaysReady(ToolkitSession*) { return OM_ERR_NONE; }

void CheckedStep(omfErr_t code) {
  if (code != OM_ERR_NONE) RaiseOmfError(code);
}

// The session is checked before the codec tables are put into it, since both table calls and the
// assignments after them use the pointer. The release hook is set last, once the tables it
// releases have been made.
void BeginToolkitSession() {
  CheckedStep(omfsSessionStart());
  ToolkitSession* session = omfsActiveSession;
  if (!session || !omfsSessionIsValid(session)) RaiseOmfError(OM_ERR_BAD_SESSION);
  CheckedStep(omfmJpegTablesInstall(session));
  CheckedStep(omfmCodecTablesInit(session));
  session->mediaReady = true;
  session->statusHook = AlwaysReady;
  session->mediaCloseHook = omfmCodecTablesRelease;
  LogPrintf(1, 0, "%s", "Begin Quillane");
}

}  // namespace


std::uint32_t LiveFormatCount() { return g_nLiveFormats; }

// ---------------------------------------------------------------------------------------------

COMFFormat::COMFFormat() {
  // Cleared first: a failing session start must not warn through a deleted progress object.
  SetRaiseProgress(nullptr);
  m_pPrivate = new COMFFormatPrivate();
  // The value before the increment decides who starts the session: with two objects, the first
  // sees 0 and starts it, the second sees 1 and shares it.
  const std::uint32_t before = g_nLiveFormats++;
  if (before == 0) {
    try {
      BeginToolkitSession();
    } catch (...) {
      // A constructor that throws gets no destructor call, so the count and the private state must
      // be undone here; otherwise the next object would see 1 and never start a session.
      g_nLiveFormats = before;
      delete m_pPrivate;
      m_pPrivate = nullptr;
      throw;
    }
  }
  m_pProgress = nullptr;
}

COMFFormat::~COMFFormat() {
  if (m_pPrivate) {
    // The private state goes first: a composition it still holds closes its file in the session.
    delete m_pPrivate;
    m_pPrivate = nullptr;
    if (--g_nLiveFormats == 0) {
      // Only the last object's abort flag matters here. When it is set, omfsSessionStop is not
      // called and just the pointer is cleared.
      if (omfsActiveSession && m_bAborted == 0) {
        omfErr_t code = omfsSessionStop();
        if (code != OM_ERR_NONE) {
          // Never thrown from here: the failure is reported and the session slot let go.
          const char* text = omfsErrorText(code);
          LogPrintf(1, 0, "%s", text);
          if (!IsQuietOmfError(code) && GetRaiseProgress()) GetRaiseProgress()->AddToWarning(text, 0, 0);
        }
      }
      omfsActiveSession = nullptr;
      LogPrintf(1, 0, "%s", "End Quillane");
    }
  }
  // Compared with this object's own progress so that one registered by another conversion stays in
  // place.
  if (GetRaiseProgress() && GetRaiseProgress() == m_pProgress) SetRaiseProgress(nullptr);
}

std::string COMFFormat::GetFormatText() { return {}; }

IMediaObject* COMFFormat::CreateMediaObject(IMediaObject*, const char*) { return nullptr; }

void COMFFormat::Reserved() {}

void COMFFormat::SetTrackList(KvTrackLists*) {}

std::int32_t COMFFormat::Unnamed() { return 0; }

// The description's writer: a format object that lives for one write.
omfErr_t CKvOmf::Export() {
  CTList<CTList<CKvOmfTrack*>*>* pTracks = pTrackLists;
  // Tested before the format object exists, so a missing list starts no session.
  if (!pTracks) return OM_ERR_NULL_PARAM;
  COMFFormat format;
  format.m_pProgress = pProgress;
  format.m_pOmf = this;
  return format.Export(szSessionName, szOutputPath, pTracks);
}

omfErr_t COMFFormat::Export(const std::string& sessionName, const std::string& outputPath, KvTrackLists* trackLists) {
  COMFExportState st;
  // The address is passed, not the value, so a SetAborted call during the write is visible to the
  // export.
  st.abortFlag = &m_bAborted;
  st.progressParent = this;
  st.omf = m_pOmf;
  st.progress = m_pProgress;
  m_strSessionName = sessionName;
  m_strExportPath = outputPath;
  m_pExport = &st;
  // The state dies with this call, so the pointer to it is cleared on every way out, exceptions
  // included.
  struct Reset {
    COMFFormat* self;
    ~Reset() { self->m_pExport = nullptr; }
  } reset{this};
  return WriteOmfFile(st, outputPath, trackLists);
}

omfErr_t COMFFormat::AddGainPanNest(ToolkitSimpleTrack* track, ToolkitObject clip, omfLength_t length) {
  // The leading :: is needed: an unqualified name would find this member instead of the free
  // function. The same holds for the four steps below.
  return ::AddGainPanNest(*m_pExport, track, clip, length);
}
omfErr_t COMFFormat::AddClip(ToolkitSimpleTrack* track) { return ::AddClip(*m_pExport, track); }
omfErr_t COMFFormat::AddSourceClip(ToolkitSimpleTrack* track, omfLength_t length) {
  return ::AddSourceClip(*m_pExport, track, length);
}
void COMFFormat::AddGapFiller(omfLength_t length) { ::AddGapFiller(*m_pExport, length); }
omfErr_t COMFFormat::DescribeMissingSource(ToolkitFile* file, ToolkitObject fileMob) {
  return ::DescribeMissingSource(*m_pExport, file, fileMob);
}

void OnExportCancel(COMFFormat* pomf) {
  if (pomf) pomf->SetAborted(1);
}

std::uint32_t COMFFormat::IsAborted() { return m_bAborted; }

void COMFFormat::SetAborted(std::uint32_t aborted) { m_bAborted = aborted; }

IMediaComposition* COMFFormat::CreateComposition(IMediaComposition* pSource, const char* pszFolder,
                                                 const char* pszAssetFolder) {
  (void)pszAssetFolder;
  COMFFormatPrivate& priv = *m_pPrivate;
  std::string name = pSource ? pSource->GetName() : std::string();
  if (name.empty()) name = "Unnamed Composition";
  // The mob keeps the name as given; only the path gets the cleaned one. Nothing is put between
  // folder and name, so the folder must end in its separator: "out/" and "Reel 1/2" give "out/Reel
  // 1_2".
  priv.m_strCompositionName = name;
  // The name comes from a file: cleaned, it names a file in the folder and cannot lead out of it.
  priv.m_strWritePath = std::string(pszFolder ? pszFolder : "") + WithValidFileNameChars(name);
  ToolkitFile* file = nullptr;
  CheckedStep(omfsFileCreateRev2(priv.m_strWritePath.c_str(), &file));
  // Recorded before the mob is made, so the private state already knows the file if that step
  // raises.
  priv.m_hFile = file;
  ToolkitObject mob = nullptr;
  CheckedStep(omfiCompMobCreate(file, name.c_str(), &mob));
  priv.m_hCompositionMob = mob;
  auto* composition = new COMFComposition(&priv, file, mob, name);
  priv.m_pComposition = composition;
  return composition;
}
