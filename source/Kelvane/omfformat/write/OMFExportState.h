// The working state of one run of the OMF writer, and the steps that its passes share.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Kelvane/KvOMfI.h"
#include "Kelvane/omfcore/EffectNames.h"
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "common/MediaInterfaces.h"
#include "omfi/OMToolkitWrite.h"

class CProgressDlg;

// How a run leaves early; thrown inside the writer only and turned into its result by Export.
struct WriterFailureExit {
  omfErr_t code;
};
struct WriterClosingExit {
  bool cancel;
};
struct WriterQuickStop {};

struct COMFExportState {
  std::uint32_t* abortFlag = nullptr;  // the format object's, which the host's cancel also sets
  void* progressParent = nullptr;      // what the progress object reports as its parent
  CKvOmf* omf = nullptr;
  CProgressDlg* progress = nullptr;
  ToolkitFile* file = nullptr;
  std::uint32_t eventCount = 0;
  Rational editRate{0, 1};
  Rational compositionEditRate{0, 1};
  Rational sampleRate{0, 1};
  ToolkitObject pictureKind = nullptr;
  ToolkitObject pictureWithMatteKind = nullptr;
  ToolkitObject soundKind = nullptr;
  eventRecord* record = nullptr;  // names the clip of a failure
  std::map<std::string, std::string> mediaMap;
  std::uint32_t materialEnd = 0;

  // The composition.
  ToolkitObject compMob = nullptr;
  std::int32_t nextTrackID = 2;
  ToolkitSimpleTrack* track = nullptr;
  std::uint32_t trackStart = 0;
  std::uint32_t trackPosition = 0;
  std::uint32_t pendingFade = 0;
  ToolkitSimpleTrack* overlap = nullptr;
  std::uint32_t overlapPosition = 0;
  std::uint32_t overlapPendingFade = 0;
  ToolkitObject lastComponent = nullptr;
  Rational writerGain{kKvUnityDenominator, kKvUnityDenominator};
  std::int64_t samplesPerEditUnit = 0;
  std::uint32_t halfEditUnit = 0;
  ToolkitObject overlapOuterSequence = nullptr;  // the overlap track's own sequence while a volume wraps its clips
  std::uint32_t cutIn = 0;
  std::uint32_t start = 0;
  std::uint32_t fadeIn = 0;
  std::uint64_t length = 0;
  SourceRef sourceRef{{0, 0, 0}, 1, 0};
  std::uint64_t fadeInUsed = 0;
  // Tracks some of whose clips could not be written.
  std::set<std::string> tracksWithLostClips;

  std::uint32_t IsAborted() const { return abortFlag ? *abortFlag : 0; }
  void SetAborted(std::uint32_t aborted) {
    if (abortFlag) *abortFlag = aborted;
  }
  // Asks the format object and then the host whether to stop; a stop takes the closing exit.
  void AbortCheck();
  // Status text of the event's locator, the step (when asked for) and the item step.
  void EventProgress(bool step);
  // The report at each track of a pass: the step (when asked for), the item step, the caption.
  void TrackProgress(bool step, const char* caption, int captionCode);
  // The writer's progress preparation: caption, status, abort callback, first reports.
  void PrepareProgress(const char* caption, int captionCode, const char* status, int statusCode);
  void Log(const char* text, int code);
  void Warn(const char* text, int code, omfErr_t error);
  // A failed toolkit call where the writer must stop.
  [[noreturn]] void Fail(omfErr_t code) { throw WriterFailureExit{code}; }
  void Check(omfErr_t code) {
    if (code != OM_ERR_NONE) Fail(code);
  }
  std::uint32_t ClipID() const { return record ? static_cast<std::uint32_t>(record->nClipID) : 0; }
};

// The media map's key of an event's source: its path, and for an embedded channel of an
// interleaved source also the channel, since each channel is its own media.
std::string MediaKey(const COMFExportState& st, const eventRecord& r);
// The master-mob track that an event plays: the source's channel when a referenced interleaved
// file is described whole, else 1.
std::uint32_t SourceTrackID(const COMFExportState& st, const eventRecord& r);

// The sound data kind of the file being written; the media and composition steps read it.
ToolkitObject WriterSoundKind();
void SetWriterSoundKind(ToolkitObject kind);

// The abort callback that the writer gives the progress object (it takes no argument): it stops
// the running export as OnExportCancel stops its format object.
void OnExportCancelFromProgress();

// "   YYMDD" of the library's build date (three blanks, month without a leading zero).
std::string BuildStamp(const char* buildDate);
// A linear gain as a rational over 2^29 (29.97 as 2997/100), capped at 1.998046875.
Rational GainToRational(double gain);

// The whole run: file creation, the passes, closing, and the ways it ends early; 0 on success,
// 1 after a stop, else the failing toolkit code.
omfErr_t WriteOmfFile(COMFExportState& st, const std::string& outputPath, KvTrackLists* trackLists);

// The writer steps of one event on a track, with the event's values in the state.
omfErr_t AddGainPanNest(COMFExportState& st, ToolkitSimpleTrack* track, ToolkitObject clip, omfLength_t length);
omfErr_t AddClip(COMFExportState& st, ToolkitSimpleTrack* track);
omfErr_t AddSourceClip(COMFExportState& st, ToolkitSimpleTrack* track, omfLength_t length);
void AddGapFiller(COMFExportState& st, omfLength_t length);
omfErr_t DescribeMissingSource(COMFExportState& st, ToolkitFile* file, ToolkitObject fileMob);

// The media pass (file and master mobs for every source file) and the composition.
void WriteMediaObjects(COMFExportState& st, KvTrackLists* trackLists);
void WriteComposition(COMFExportState& st, KvTrackLists* trackLists);
omfErr_t HandleGainWithRampUp(COMFExportState& st, ToolkitSimpleTrack* track);
void AddDissolve(COMFExportState& st, ToolkitSimpleTrack* track, omfLength_t length);
omfErr_t PatchTrackLength(ToolkitFile* file, ToolkitObject mob, omfLength_t length);

// The media map's "%d-%u-%u" text of a mob ID, and its strict reading (false for any other text).
std::string MediaMapText(const UID& id);
bool ParseMediaMapText(const std::string& text, UID* id);
