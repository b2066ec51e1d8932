// The OMF writer's frame: set-up, file creation, the check and reel passes, closing, and the
// three ways a run ends early.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/write/OMFExportState.h"
#include "Kelvane/omfformat/write/StaleTemporaries.h"
#include "common/Log.h"
#include "os/os_services.h"

namespace {

// Cleared when a run starts and set once the new file's sound kind has been found, so a kind from
// an earlier file is not used in this one.
ToolkitObject g_hWriterSoundKind = nullptr;
// The export that the progress object's abort callback stops; the callback takes no argument,
// so the running export registers itself here.
COMFExportState* g_pRunningExport = nullptr;

// List nodes without an item are not counted, just as the passes skip them, so the progress totals
// match the events visited.
std::uint32_t CountEvents(KvTrackLists* lists) {
  std::uint32_t count = 0;
  for (auto* l = lists->head; l; l = l->next) {
    if (!l->item) continue;
    for (auto* t = l->item->head; t; t = t->next) {
      if (!t->item) continue;
      for (auto* e = t->item->eventList.head; e; e = e->next)
        if (e->item) ++count;
    }
  }
  return count;
}

// Three exact names, or a 'V' followed by a digit: "V1" and "V2 alt" are picture tracks, "Vocals"
// is not. An empty name is refused at its first character.
bool IsPictureTrackName(const char* name) {
  if (std::strcmp(name, "FXTrack") == 0 || std::strcmp(name, "Video-Channel_A") == 0 ||
      std::strcmp(name, "Video-Channel_B") == 0)
    return true;
  return name[0] == 'V' && name[1] >= '0' && name[1] <= '9';
}

void CheckPass(COMFExportState& st, KvTrackLists* lists) {
  for (auto* l = lists->head; l; l = l->next) {
    if (!l->item) continue;
    for (auto* t = l->item->head; t; t = t->next) {
      st.TrackProgress(true, "Checking Media Files", 9);
      if (!t->item) continue;
      for (auto* e = t->item->eventList.head; e; e = e->next) {
        if (!e->item) continue;
        // EventProgress shows this record's media locator, so the record is set before the call.
        st.record = &e->item->record;
        st.EventProgress(false);
        st.AbortCheck();
      }
    }
  }
}

void ReelPass(COMFExportState& st, KvTrackLists* lists) {
  if (CProgressDlg* p = st.progress) {
    p->SetByteCount(0);
    p->SetTotalBytes(st.eventCount);
  }
  st.PrepareProgress("Converting OMF File", 7, "Making Reel Objects", 12);
  st.AbortCheck();
  for (auto* l = lists->head; l; l = l->next) {
    if (!l->item) continue;
    for (auto* t = l->item->head; t; t = t->next) {
      st.TrackProgress(true, "Making Tape Reels", 6);
      // A picture track has taken its track step by now, but its events take none.
      if (!t->item || IsPictureTrackName(t->item->szTrackName)) continue;
      for (auto* e = t->item->eventList.head; e; e = e->next) {
        if (!e->item) continue;
        st.record = &e->item->record;
        st.EventProgress(true);
        st.AbortCheck();
      }
    }
  }
}

// Drops a file still being created, so that a failed run never leaves its temporary file nor
// touches an earlier file at the target path.
void DropFile(COMFExportState& st) {
  // There is nothing to discard before the file is created, nor once WriteOmfFile has handed it
  // over to closing.
  if (st.file) {
    omfsFileDiscard(st.file);
    st.file = nullptr;
  }
}

// Track handles that a run leaving early still holds are given back before their file goes.
void CloseOpenTracks(COMFExportState& st) {
  for (ToolkitSimpleTrack** handle : {&st.track, &st.overlap}) {
    if (*handle) omfiTrackHandleClose(*handle);
    *handle = nullptr;
  }
}

// Runs at the normal end and on the closing exit, there after the open tracks and the file are
// gone. The failure exit does not come here, and it still reads the active session's error text.
void FinishSession(COMFExportState& st) {
  omfsSessionStop();
  omfsActiveSession = nullptr;
  if (CProgressDlg* p = st.progress) {
    p->CloseDlg();
    p->AddToLog("\n", 0);
    p->AddToLog("Exiting OMF Export.", 7);
    p->AddToLog("\n", 0);
  }
}

}  // namespace

ToolkitObject WriterSoundKind() { return g_hWriterSoundKind; }
void SetWriterSoundKind(ToolkitObject kind) { g_hWriterSoundKind = kind; }

// Only raises the flag; the export goes on until its next AbortCheck, which does the unwinding.
// Without a registered export the call does nothing.
void OnExportCancelFromProgress() {
  if (g_pRunningExport) g_pRunningExport->SetAborted(1);
}

// Month and day are written without padding and the year as two digits: month 3, day 5 and a year
// ending in 24 give three blanks and "3524". An unknown month name counts as 0.
std::string BuildStamp(const char* buildDate) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The compiler's date reads "Mmm dd yyyy".
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(buildDate, kMonths[i], 3) == 0) month = i + 1;
  // atoi skips the blank that pads a one-digit day.
  const int day = std::atoi(buildDate + 4);
  const int year = std::atoi(buildDate + 7) % 100;
  char text[32];
  std::snprintf(text, sizeof text, "   %d%d%02d", year, month, day);
  return text;
}

// The prefix keeps its sign, so {-1, 5, 7} becomes "-1-5-7". ParseMediaMapText reads the same form
// back.
std::string MediaMapText(const UID& id) {
  char text[48];
  std::snprintf(text, sizeof text, "%d-%u-%u", static_cast<int>(id.prefix), static_cast<unsigned>(id.major),
                static_cast<unsigned>(id.minor));
  return text;
}

// `id` is written only after the whole text has parsed, so a refused text leaves the caller's
// value as it was.
bool ParseMediaMapText(const std::string& text, UID* id) {
  // Three decimal numbers joined by '-': the first signed 32-bit, the others unsigned 32-bit.
  const char* p = text.c_str();
  char* end = nullptr;
  // strtoll tells an overflow through errno, which it never clears itself.
  errno = 0;
  const long long prefix = std::strtoll(p, &end, 10);
  if (end == p || *end != '-' || errno != 0 || prefix < INT32_MIN || prefix > INT32_MAX) return false;
  std::uint32_t parts[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    p = end + 1;
    // strtoull would also take a leading blank or sign, so "1-+2-3" has to be stopped here.
    if (*p < '0' || *p > '9') return false;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p || errno != 0 || v > UINT32_MAX) return false;
    // The second number must end at a dash and the third at the end of the text; "1-2-3x" is
    // refused.
    if (*end != (i == 0 ? '-' : '\0')) return false;
    parts[i] = static_cast<std::uint32_t>(v);
  }
  *id = UID{static_cast<std::int32_t>(prefix), parts[0], parts[1]};
  return true;
}

// Throws out of whatever pass is running, to be caught in WriteOmfFile, so it may only be called
// beneath that function's try block. Without a progress object the abort flag is not looked at.
void COMFExportState::AbortCheck() {
  if (!progress) return;
  if (IsAborted() || progress->GetAbort()) throw WriterClosingExit{true};
}

void COMFExportState::EventProgress(bool step) {
  CProgressDlg* p = progress;
  if (!p) return;
  p->SetStatusText(record ? record->szMediaLocator : "", 0);
  if (step) p->ProgressStep();
  p->ProgressItemStep(1);
  p->Progress(0);
  p->ProgressItem(0);
}

void COMFExportState::TrackProgress(bool step, const char* caption, int captionCode) {
  CProgressDlg* p = progress;
  if (!p) return;
  if (step) p->ProgressStep();
  p->ProgressItemStep(1);
  p->Progress(0);
  p->ProgressItem(0);
  p->SetCaptionText(caption, captionCode);
}

void COMFExportState::PrepareProgress(const char* caption, int captionCode, const char* status, int statusCode) {
  CProgressDlg* p = progress;
  if (!p) return;
  p->SetCaptionText(caption, captionCode);
  // A null status leaves the text already on display.
  if (status) p->SetStatusText(status, statusCode);
  p->SetAbortEnabled(1);
  p->SetAbortCallback(&OnExportCancelFromProgress);
  p->Progress(0);
  p->ProgressItem(1);
}

void COMFExportState::Log(const char* text, int code) {
  if (progress)
    progress->AddToLog(text, code);
  else
    LogPrintf(1, 0, "%s", text);
}

// Without a progress object the warning is dropped, whereas Log falls back to the program's log.
void COMFExportState::Warn(const char* text, int code, omfErr_t error) {
  if (progress) progress->AddToWarning(text, code, error);
}

// Runs set-up, file creation, the passes and closing in turn. The passes report trouble by
// throwing, and the handlers below turn it into a result: the failure's own code, or 1 for a
// closing exit or quick stop. Other exceptions go on to the caller after the clean-up.
omfErr_t WriteOmfFile(COMFExportState& st, const std::string& outputPath, KvTrackLists* trackLists) {
  g_pRunningExport = &st;
  struct Reset {
    // Runs on each way out, early returns and rethrown exceptions included, so the cancel callback
    // cannot reach a state that is gone.
    ~Reset() { g_pRunningExport = nullptr; }
  } reset;

  // Set-up.
  SetWriterSoundKind(nullptr);
  CKvOmf* omf = st.omf;
  if (!trackLists || !omf) return OM_ERR_NULL_PARAM;
  st.editRate = Rational{omf->nEditRateNum, omf->nEditRateDen};
  st.sampleRate = Rational{static_cast<std::int32_t>(omf->nSampleRate), 1};
  st.eventCount = CountEvents(trackLists);
  // These collections and flags describe one run. Entries left from an earlier one would be taken
  // as results of this file when sources are considered for deletion.
  omf->embeddedSourceChannels.clear();
  omf->sourcesWithoutAudio.clear();
  omf->bClipsLost = false;
  omf->copiedSources.clear();
  omf->landedFile.reset();
  if (CProgressDlg* p = st.progress) {
    p->CreateDlg();
    SetRaiseProgress(p);
    p->AddToLog(BuildStamp(__DATE__).c_str(), 0);
    p->SetByteCount(0);
    // Ten events on two tracks give 10 * 4 + 2 * 16 = 72 items.
    p->SetTotalItems(st.eventCount * 4 + omf->nTrackCount * 16);
    p->SetTotalBytes(st.eventCount);
    p->SetCaptionText("Converting OMF File", 7);
    p->SetStatusText(outputPath.c_str(), 0);
    p->SetAbortEnabled(1);
    p->SetParentObj(st.progressParent);
    p->SetAbortCallback(&OnExportCancelFromProgress);
    p->Progress(0);
    p->ProgressItem(1);
  }
  st.compositionEditRate = st.editRate;

  try {
    // File creation.
    ToolkitFile* file = nullptr;
    RemoveStaleTemporaries(outputPath);
    st.Check(omfsFileCreateRev2(outputPath.c_str(), &file));
    // Set only after creation has been checked, so the handlers discard just a file that exists.
    st.file = file;
    omfErr_t status = OM_ERR_NONE;
    omfiDatakindFindByName(file, "omfi:data:Picture", &st.pictureKind, &status);
    omfiDatakindFindByName(file, "omfi:data:PictureWithMatte", &st.pictureWithMatteKind, &status);
    omfiDatakindFindByName(file, kSoundKind, &st.soundKind, &status);
    ToolkitObject sound = nullptr;
    // The lookups above go unchecked; the status is cleared so that only the next lookup decides
    // whether the run goes on.
    status = OM_ERR_NONE;
    omfErr_t found = omfiDatakindFindByName(file, kSoundKind, &sound, &status);
    st.Check(status != OM_ERR_NONE ? status : found);
    SetWriterSoundKind(sound);

    CheckPass(st, trackLists);
    ReelPass(st, trackLists);
    WriteMediaObjects(st, trackLists);
    WriteComposition(st, trackLists);

    // Closing.
    if (CProgressDlg* p = st.progress) {
      p->SetStatusText("Writing Data and Closing Files", 13);
      p->Progress(0);
      p->ProgressItem(0);
    }
    // Closing frees the handle. If it fails, the failure handler must not find the handle in the
    // state and discard it again.
    st.file = nullptr;
    st.Check(omfsFileCloseAndFree(file));
    // Taken at once: the driver deletes sources only while this same file stands there.
    os::FileStamp landed;
    if (os::StampByName(outputPath, &landed)) omf->landedFile = landed;
    FinishSession(st);
    // A cancel that arrives after the last AbortCheck still gives 1 here, although the file has
    // been closed and finished.
    return static_cast<omfErr_t>(st.IsAborted());
  } catch (const WriterFailureExit& failure) {
    char line[96];
    std::snprintf(line, sizeof line, "OMF_FAILURE %d (clip %d)\n", static_cast<int>(failure.code),
                  static_cast<int>(st.ClipID()));
    st.Log(line, 0);
    if (omfsActiveSession) st.Log(omfsActiveSession->containerErrorText.c_str(), 0);
    const char* text = omfsErrorText(failure.code);
    st.Warn(text, 0, failure.code);
    st.Log(text, 0);
    CloseOpenTracks(st);
    DropFile(st);
    // The file that held the copies is gone, so no source may still count as embedded.
    omf->embeddedSourceChannels.clear();
    return failure.code;
  } catch (const WriterClosingExit& closing) {
    // A fatal copy error throws with `cancel` false: it also returns 1, but does not mark the run
    // as cancelled.
    if (closing.cancel) st.SetAborted(1);
    CloseOpenTracks(st);
    DropFile(st);
    FinishSession(st);
    omf->embeddedSourceChannels.clear();
    return 1;
  } catch (const WriterQuickStop&) {
    // Raised when disk space runs short. Tracks and file are given up, while the session and the
    // dialog are left as they stand.
    CloseOpenTracks(st);
    DropFile(st);
    omf->embeddedSourceChannels.clear();
    return 1;
  } catch (...) {
    // A raised toolkit failure leaves through the caller; the half-written file goes first.
    CloseOpenTracks(st);
    DropFile(st);
    omf->embeddedSourceChannels.clear();
    throw;
  }
}
