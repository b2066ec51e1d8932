/*
 * Reads the sound tracks of a composition mob into a destination composition and, for export,
 * appends tracks and clips to an open OMF file through the same two classes. Reading starts in
 * COMFComposition::Import, which settles the timecode, walks the sound tracks and hands each one,
 * wrapped in a temporary COMFTrack, to the destination. Writing runs from CreateTrack through
 * AddEvent to the track's Close and then the composition's Close. Each object owns its record and
 * deletes it, and the track record's currentEnd says how far the written sequence is filled.
 */
#include "Kelvane/omfformat/read/OMFComposition.h"

#include <cstdio>
#include <cstdint>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfcore/NameHelpers.h"
#include "common/Log.h"
#include "omfi/OMToolkitWrite.h"

namespace {

// A host position or length as whole edit units; what no 64-bit count can hold (NaN, negative
// or huge values) counts as 0 or the largest count, never as an undefined conversion.
std::int64_t WholeUnits(double value) {
  // The test is negated so that NaN, for which every comparison is false, also ends here.
  if (!(value > 0.0)) return 0;
  // The limit lies just below 2^63 (about 9.223e18), so the cast after it cannot overflow; it
  // drops fractions, 12.9 giving 12.
  if (value >= 9.2e18) return INT64_MAX;
  return static_cast<std::int64_t>(value);
}

std::int32_t CountSoundTracks(ToolkitFile* file, ToolkitObject mob) {
  ScopedIterator iter(file);
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  std::int32_t count = 0;
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &criteria, &track);
    // The end-of-walk code is the normal way out, so it must be tested before Check sees it as a
    // failure.
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    ++count;
  }
  iter.Destroy();
  return count;
}

// The suffix goes on the base name each time, not on the last attempt: "Music" is followed by
// "Music_00", then "Music_01". The counter carries on from the first loop into the second, so a
// suffix already tried does not come back.
std::string UniqueTrackName(IMediaComposition& destination, const std::string& base) {
  std::string name = base;
  int counter = 0;
  char text[2300];
  while (destination.HasTrack(name.c_str())) {
    std::snprintf(text, sizeof text, "%s_%02d", base.c_str(), counter++);
    name = text;
  }
  while (destination.FindTrack(name.c_str())) {
    std::snprintf(text, sizeof text, "%s_%02d", base.c_str(), counter++);
    name = text;
  }
  return name;
}

}  // namespace

// Blanks inside the name stay: "  Low Drum " becomes "xxLow Drumx". A name of blanks alone is used
// up by the first loop, and the second then finds nothing to change.
std::string CleanTrackName(const std::string& name) {
  std::string out = WithValidFileNameChars(name);
  for (char& c : out) {
    if (c != ' ') break;
    c = 'x';
  }
  for (auto it = out.rbegin(); it != out.rend() && *it == ' '; ++it) *it = 'x';
  return out;
}

// ---------------------------------------------------------------------------------------------

COMFComposition::COMFComposition(COMFFormatPrivate* owner, ToolkitFile* file, ToolkitObject mob,
                                 const std::string& name)
    : m_pRecord(new COMFCompositionRecord()) {
  m_pRecord->owner = owner;
  m_pRecord->file = file;
  m_pRecord->mob = mob;
  m_pRecord->name = name;
}

COMFComposition::~COMFComposition() { delete m_pRecord; }

IMediaTrack* COMFComposition::CreateTrack(IMediaTrack* pSource, CKvOmfTrack** ppTrack, std::uint32_t, std::uint32_t) {
  COMFCompositionRecord& rec = *m_pRecord;
  if (ppTrack) *ppTrack = nullptr;  // the writer makes no neutral track
  auto* record = new COMFTrackPrivate();
  record->composition = m_pRecord;
  record->file = rec.file;
  record->mob = rec.mob;
  // The count is raised before use, so the first track of a new composition gets ID 1.
  record->trackID = ++rec.trackCount;
  std::uint32_t numerator = 0, denominator = 0;
  if (pSource) {
    record->name = pSource->GetName();
    pSource->GetEditRate(&numerator, &denominator, nullptr);
    record->length = WholeUnits(pSource->GetLength());
  }
  record->editRate = Rational{static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator)};
  auto* track = new COMFTrack(record);
  ToolkitSimpleTrack* simple = nullptr;
  const omfErr_t code = omfiTrackHandleOpenAudio(rec.file, rec.mob, record->trackID, record->name.c_str(),
                                                 record->editRate, &simple);
  if (code != OM_ERR_NONE) {
    // Deleting the track also frees the record it took over, and this has to happen before the
    // raise leaves the method.
    delete track;
    RaiseOmfError(code);
  }
  record->simpleTrack = simple;
  rec.currentWriterTrack = track;
  return track;
}

// Only the composition its owner currently holds deletes itself; any other stays with whoever made
// it. The file pointer is cleared first, so a second Close on a surviving object does not close
// the file again. The result code waits in a local until the end, because a raise must not skip
// the cleanup and no member may be touched after the delete.
void COMFComposition::Close() {
  ToolkitFile* file = m_pRecord->file;
  m_pRecord->file = nullptr;
  const omfErr_t code = file ? omfsFileCloseAndFree(file) : OM_ERR_NONE;
  COMFFormatPrivate* owner = m_pRecord->owner;
  const bool owned = owner && owner->m_pComposition == this;
  if (owned) {
    owner->m_hFile = nullptr;
    owner->m_hCompositionMob = nullptr;
    owner->m_pComposition = nullptr;
    delete this;
  }
  Check(code);
}

std::string COMFComposition::GetName() { return m_pRecord->name; }
CTList<CKvOmfTrack*>* COMFComposition::DetachTrackList() { return nullptr; }
void COMFComposition::SetParentObj(void*) {}
// With this class as the destination, this and HasTrack let UniqueTrackName keep the base name
// unchanged.
IMediaTrack* COMFComposition::FindTrack(const char*) { return nullptr; }
bool COMFComposition::HasTrack(const char*) { return false; }
// The rate the media pass voted for, which the session is set to.
std::uint32_t COMFComposition::GetSessionSampleRate() {
  return m_pRecord->owner ? m_pRecord->owner->m_sampleRate.numerator : 0;
}

void COMFComposition::Import(IMediaComposition* pDestination, CProgressDlg* pProgress) {
  COMFCompositionRecord& rec = *m_pRecord;
  ToolkitFile* file = rec.file;
  rec.trackCount = static_cast<std::uint32_t>(CountSoundTracks(file, rec.mob));
  LogPrintf(1, 0, "Composition has %d Sound Tracks", static_cast<int>(rec.trackCount));
  if (rec.trackCount == 0) return;

  rec.timecode = TimecodeValue{108000, 0, 30};
  Rational editRate{30000, 1001};
  // A failure raised here is only logged, and the tracks are still imported.
  try {
    std::int64_t length = 0;
    if (FindMobTimecode(file, rec.mob, &length, &rec.timecode, &editRate))
      LogPrintf(1, 0, " TC: start %d rate %d fps %s", static_cast<int>(rec.timecode.startFrame),
                static_cast<int>(rec.timecode.fps), rec.timecode.drop == 1 ? "Drop" : "ND");
  } catch (int) {
    LogPrintf(1, 0, "%s", "OMF Composition Timecode Import Failed");
  }

  std::int32_t allTracks = 0;
  // This count feeds the progress totals only; the loop below ends by the walk's own result.
  omfiMobCountTracks(file, rec.mob, &allTracks);
  if (pProgress) {
    pProgress->m_nItemCount = 0;
    pProgress->m_nByteCount = 0;
    pProgress->m_nTotalItems = static_cast<std::uint32_t>(allTracks);
    pProgress->m_nTotalBytes = static_cast<std::uint32_t>(allTracks);
    pProgress->SetStatusText(rec.name.c_str(), 0);
    pProgress->SetCaptionText(rec.name.c_str(), 0);
    pProgress->SetAbortEnabled(0);
    pProgress->Progress(1);
    pProgress->ProgressItem(1);
  }

  ScopedIterator iter(file);
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  m_nTrackOrdinal = 1;
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), rec.mob, &criteria, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    rec.currentTrack = track;

    auto* record = new COMFTrackPrivate();
    // The record belongs to this local object, so it is freed at the end of each pass and also
    // when a raise leaves the loop.
    COMFTrack source(record);
    record->composition = &rec;
    record->file = file;
    record->mob = rec.mob;
    record->track = track;
    char trackName[256] = {};
    Check(omfiTrackDescribe(file, track, &record->editRate, 254, trackName, &record->origin, &record->trackID,
                            &record->segment));
    std::string name = trackName;
    // A nameless track is called after the composition and its ordinal. For a composition "Reel",
    // the third track becomes "Reel3" among up to nine sound tracks and "Reel03" among ten or
    // more.
    if (name.empty()) {
      char text[2300];
      std::snprintf(text, sizeof text, rec.trackCount > 9 ? "%s%02d" : "%s%d", rec.name.c_str(),
                    static_cast<int>(m_nTrackOrdinal));
      name = text;
    }
    // Cleaning comes first because it can make two names equal: "Voice " and "Voicex" both end as
    // "Voicex", and uniqueness must hold for the final name.
    record->name = UniqueTrackName(*pDestination, CleanTrackName(name));
    record->dropFrame = rec.timecode.drop;
    source.m_pProgress = pProgress;

    omfErr_t classErr = OM_ERR_NONE;
    bool isSequence = record->segment && omfsObjectIsOfClass(file, record->segment, "SEQU", &classErr);
    if (!isSequence || classErr != OM_ERR_NONE) {
      LogPrintf(1, 0, "OMF Track %s is not a Sequence", record->name.c_str());
      if (classErr != OM_ERR_NONE) RaiseOmfError(classErr);
    } else {
      omfLength_t length = 0;
      Check(omfiSegmentReadLength(file, record->segment, &length));
      record->length = length;
      record->currentEnd = 0;
      // Declared outside the try so that a destination track is still closed after its import
      // failed. One failed track is logged and the loop goes on with the next; a raise from Close
      // itself is not caught here.
      IMediaTrack* destination = nullptr;
      try {
        CKvOmfTrack* neutral = nullptr;
        destination = pDestination->CreateTrack(&source, &neutral, rec.timecode.drop, 0);
        if (destination) source.Import(destination, neutral);
      } catch (int) {
        LogPrintf(1, 0, "%s", "OMF Track Import Failed");
      }
      if (destination) destination->Close();
    }
    ++m_nTrackOrdinal;
    if (pProgress) {
      pProgress->ProgressStep();
      pProgress->ProgressItemStep(1);
      pProgress->Progress(0);
      pProgress->ProgressItem(0);
    }
  }
  iter.Destroy();
}

// ---------------------------------------------------------------------------------------------

COMFTrack::COMFTrack(COMFTrackPrivate* record) : m_pRecord(record) {}

COMFTrack::~COMFTrack() { delete m_pRecord; }

CKvOmfEvent* COMFTrack::AddEvent(IMediaEvent* pEvent, IMediaChannel*, const char*) {
  COMFTrackPrivate& r = *m_pRecord;
  if (!omfsFileIsValid(r.file)) RaiseOmfError(OM_ERR_BAD_FHDL);
  ToolkitSimpleTrack* simple = r.simpleTrack;
  if (!simple || !omfiTrackHandleIsValid(simple)) RaiseOmfError(OM_ERR_BAD_SIMPLE_TRACK);
  if (!omfiTrackHandleHasSequence(simple)) RaiseOmfError(OM_ERR_TRACK_HAS_NO_SEQUENCE);
  if (!pEvent) return nullptr;
  const std::int64_t position = WholeUnits(pEvent->GetPosition());
  const std::int64_t length = WholeUnits(pEvent->GetLength());
  // An event that starts before the filled end overlaps its predecessor, one that starts after it
  // leaves a gap. With currentEnd at 100, an event at 80 adds a dissolve of 20 and pulls the end
  // back to 80; an event at 120 adds a filler of 20. Either way currentEnd equals the event's
  // position before the clip is appended.
  if (position < r.currentEnd) {
    Check(omfiTrackHandleAddDissolve(simple, r.currentEnd - position));
    r.currentEnd = position;
  } else if (position > r.currentEnd) {
    Check(omfiTrackHandleAddFiller(simple, position - r.currentEnd));
    r.currentEnd = position;
  }
  // An event names a channel, not a mob: the clip is an original source of its own.
  ToolkitObject clip = nullptr;
  Check(omfiSourceClipNew(r.file, simple->datakind, length, SourceRef{{0, 0, 0}, 0, 0}, &clip));
  Check(omfiSequenceAddComponent(r.file, simple->sequence, clip));
  r.currentEnd += length;
  return nullptr;
}

void COMFTrack::Close() {
  COMFTrackPrivate& r = *m_pRecord;
  omfErr_t code = OM_ERR_NONE;
  if (ToolkitSimpleTrack* simple = r.simpleTrack) {
    // Pads the sequence to the length taken from the source track. The handle is closed even if
    // this fails, and the first failure is the one reported.
    if (r.currentEnd < r.length) code = omfiTrackHandleAddFiller(simple, r.length - r.currentEnd);
    const omfErr_t closed = omfiTrackHandleClose(simple);
    if (code == OM_ERR_NONE) code = closed;
    r.simpleTrack = nullptr;
  }
  // Only a track made by CreateTrack is registered here. The local track in Import is not, so it
  // never deletes itself.
  if (r.composition && r.composition->currentWriterTrack == this) {
    r.composition->currentWriterTrack = nullptr;
    delete this;
  }
  Check(code);
}

std::string COMFTrack::GetName() { return m_pRecord->name; }

double COMFTrack::GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator, std::uint32_t* pNominalFps) {
  const Rational rate = m_pRecord->editRate;
  if (pNumerator) *pNumerator = static_cast<std::uint32_t>(rate.numerator);
  if (pDenominator) *pDenominator = static_cast<std::uint32_t>(rate.denominator);
  if (pNominalFps) *pNominalFps = m_pRecord->composition ? m_pRecord->composition->timecode.fps : 0;
  return rate.denominator == 0 ? 0.0 : static_cast<double>(rate.numerator) / rate.denominator;
}

double COMFTrack::GetLength() { return static_cast<double>(m_pRecord->length); }

double COMFTrack::GetStartTimecode() {
  const TimecodeValue tc = m_pRecord->composition ? m_pRecord->composition->timecode : TimecodeValue{108000, 0, 30};
  std::uint32_t n = 0, d = 0, fps = 0;
  GetEditRate(&n, &d, &fps);
  // A whole-number rate above 30 cannot serve as a frame rate here, so the timecode's own rate
  // replaces it: 48000/1 becomes 30/1 with the default timecode, while 30000/1001 gives 29 and
  // stays.
  if ((d == 0 ? 0u : n / d) > 30) {
    n = tc.fps;
    d = 1;
  }
  const bool ntsc = (n == 2997 && d == 100) || (n == 30000 && d == 1001);
  if (tc.startFrame != 0) return tc.startFrame;
  // Drop-frame counting skips 108 frame numbers in an hour, hence 108000 less 108.
  if (tc.drop && ntsc) return 107892;
  // A start of 0 at any other rate takes the default hour.
  return 108000;
}
