// The export driver's first half: session values, refusals and the source-file scan, then the
// start of the bridge. The walk of tracks and clips continues in ExportWalk.
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/Drivers.h"
#include "plugin/ExportDriver.h"
#include "plugin/ExportTargetCheck.h"
#include "plugin/HostStrings.h"

void ExportContext::AddWarningText(const std::string& text) {
  if (messages) messages->AddWarningText(ToWideString(text.c_str()).c_str());
}

void ReportKept(ExportContext& ctx, const char* why, const std::string& paths) {
  const std::string line = std::string(why) + paths;
  LogPrintf(1, 0, "%s", line.c_str());
  ctx.AddWarningText(line);
}

// Hundredths of a frame per second: 50 and 75 fold onto 25, and 60 onto 30, so 60 with ntsc gives
// 2997. The 25 family ignores ntsc; a rate not listed, 24 included, becomes 2400, or 2398 with
// ntsc.
std::int32_t EditRateForFrameRate(std::int32_t frameRate, bool ntsc) {
  switch (frameRate) {
    case 25: case 50: case 75: return 2500;
    case 30: case 60: return ntsc ? 2997 : 3000;
    default: return ntsc ? 2398 : 2400;
  }
}

// Prepare passes the sample rate twice, so at 48000 the placeholder has 48000 file samples and a
// length of 48000 / 48000 = 1. A zero second argument gives length 0 instead of a division by
// zero.
int FillDefaultEventRecord(std::uint32_t first, std::uint32_t second, std::int32_t editRate100, eventRecord* record) {
  // The other fields keep the event defaults of the new record.
  record->nFileType = 4;
  record->nBitsPerSample = 16;
  record->nLength = second != 0 ? static_cast<std::int32_t>(first / second) : 0;
  CopyRecordText(record->szClipName, "DummyFillerRemoveMe", "szClipName");
  record->nFileSamples = static_cast<std::int32_t>(first);
  record->nMediaLength = editRate100;
  record->fStartGain = record->fClipGain = record->fChannelGain = 1.0f;
  record->gainList.RemoveAll();
  record->panList.RemoveAll();
  return 1;
}

namespace {

bool RunChecks(ExportContext& ctx) {
  vesp::ExportSession& s = *ctx.session;
  LogPrintf(1, 0, "EXPORT BEGIN to \"%s\"\n", ctx.path.c_str());
  ctx.sessionName = HostDisplayText(s.GetName());
  LogPrintf(1, 0, "   SessionName %s\n", ctx.sessionName.c_str());
  // Held before the first check, because AddError and AddWarning drop their number while messages
  // is null.
  ctx.messages = vesp::Ref<vesp::MessageList>::Retain(s.GetMessageList());

  std::int32_t timeFormat = 0, extra = 0;
  s.GetTimeFormat(&timeFormat, &ctx.frameRate, &ctx.ntsc, &ctx.dropFrame, &extra);
  ctx.startOffset = s.GetStartOffset();

  if (s.GetSourceFileCount() == 0) {
    ctx.AddError(kErrNoSourceFiles);
    LogPrintf(1, 0, "There are no source files!");
    return false;
  }
  ctx.bitDepth = s.GetBitDepth();
  if (ctx.bitDepth != 16 && ctx.bitDepth != 24) {
    ctx.AddError(kErrBitDepth);
    LogPrintf(1, 0, "Unsupported bit depth.");
    return false;
  }
  ctx.sampleRate = s.GetSampleRate();
  if (ctx.sampleRate != 44100 && ctx.sampleRate != 48000 && ctx.sampleRate != 96000) {
    ctx.AddError(kErrSampleRate);
    LogPrintf(1, 0, "Unsupported sample rate.");
    return false;
  }
  LogPrintf(1, 0, "Sequence Sample rate=%d", ctx.sampleRate);
  // The count takes in tracks that are not audio; the walk later passes over those whose kind is
  // not 1.
  if (s.GetTrackCount() == 1) {
    ctx.AddError(kErrNoAudioTracks);
    LogPrintf(1, 0, "There are no audio tracks.");
    return false;
  }
  return true;
}

// Fills the two maps that lead the walk from a clip's file id to the file's index and layout. If
// two files share an id, the later index stands. A null file gets no entry, so a clip that names
// an id found nowhere else ends the export in ExportOneClip.
bool ScanSourceFiles(ExportContext& ctx) {
  vesp::ExportSession& s = *ctx.session;
  const std::int32_t count = s.GetSourceFileCount();
  for (std::int32_t i = 0; i < count; ++i) {
    LogPrintf(1, 0, "File %d\n", i);
    vesp::Ref<vesp::SourceFile> file = vesp::Ref<vesp::SourceFile>::Retain(s.GetSourceFile(i));
    if (!file) continue;
    const std::int32_t id = file->GetID();
    ctx.fileIndexById[id] = i;
    LogPrintf(1, 0, "   FileID %d\n", id);
    const std::int64_t needed = file->GetSampleCount();
    const std::string path = HostPathText(file->GetPath());
    LogPrintf(1, 0, "   FilePath %s\n", path.c_str());
    SourceLayout layout;
    if (!CheckSourceFile(ctx, path, needed, &layout)) return false;
    ctx.sourceLayouts[i] = layout;
    std::string name, folder;
    SplitPath(path, &name, &folder);
    LogPrintf(1, 0, "   File Dir \"%s\"  Name \"%s\"\n", folder.c_str(), name.c_str());
    // Overwritten by each file, so the folder of the last one scanned is what InitOmfExportSession
    // receives.
    ctx.sourceFolder = folder;
  }
  return true;
}

// Runs last of the four preparing steps: it needs the rates read by RunChecks and the folder left
// by ScanSourceFiles.
bool Prepare(ExportContext& ctx) {
  vesp::ExportSession& s = *ctx.session;
  LogPrintf(1, 0, "\n");
  ctx.editRate100 = EditRateForFrameRate(ctx.frameRate, ctx.ntsc != 0);
  FillDefaultEventRecord(static_cast<std::uint32_t>(ctx.sampleRate), static_cast<std::uint32_t>(ctx.sampleRate),
                         ctx.editRate100, &ctx.templateRecord);
  ctx.embedMedia = s.GetEmbedMedia();
  // A failed allocation leaves progress null and the export goes on without it, so test the
  // pointer before calling through it.
  ctx.progress.reset(new (std::nothrow) CProgressDlg(ctx.session.get()));
  ctx.channelTable = ChannelFileTable{};

  ctx.startOffset = s.GetStartOffset();
  // A negative offset by itself only warns; the range test below accepts it down to -2147483648.
  if (ctx.startOffset < 0) ctx.AddWarning(kWarnNegativeOffset);
  // The writer reads the offset as an unsigned 32-bit sample position (ten hours at 96 kHz
  // lie beyond the signed range); a cut offset would place every clip wrongly.
  if (ctx.startOffset < std::numeric_limits<std::int32_t>::min() ||
      ctx.startOffset > std::numeric_limits<std::uint32_t>::max()) {
    if (ctx.progress)
      ctx.progress->AddToLog("Fatal Error!", 5);
    else
      ctx.AddWarning(kWarnFatal);
    LogPrintf(1, 0, "The session start offset %lld does not fit the export's 32-bit positions.",
              static_cast<long long>(ctx.startOffset));
    return false;
  }
  if (ctx.progress) {
    ctx.progress->SetStatusText("Initializing OMF Export!", 0);
    ctx.progress->AddToLog("Initializing OMF Export!", 0);
  }
  SetDefaultOmfExportWriter([](CKvOmf* omf) { return omf->Export(); });
  // The casts keep the offset's 32 bits: 3456000000 samples arrive as -838967296 and read the same
  // again as unsigned. The base is given the raw progress pointer; progress is declared before
  // base in ExportContext and so outlives it.
  ctx.base.reset(InitOmfExportSession(ctx.sessionName.c_str(), ctx.path.c_str(), ctx.sourceFolder.c_str(),
                                      ctx.editRate100, ctx.sampleRate, ctx.dropFrame, ctx.embedMedia ? 1 : 0,
                                      static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx.startOffset)),
                                      ctx.progress.get()));
  return true;
}

}  // namespace

// The && chain stops at the first step that fails, and later steps rely on what earlier ones left
// in ctx. Standard and other C++ exceptions end here as a false result; ctx is already destroyed,
// and its references released, when a catch body runs.
bool ExportOmfFile(const std::u16string& path, vesp::Ref<vesp::ExportSession> session) {
  try {
    ExportContext ctx;
    ctx.path = Utf16ToUtf8String(path);
    ctx.session = std::move(session);
    if (!RunChecks(ctx) || !CheckExportTargetFolder(ctx) || !ScanSourceFiles(ctx) || !Prepare(ctx)) return false;
    return WalkAndExport(ctx);
  } catch (const std::exception& e) {
    LogPrintf(1, 0, "The export stopped on an unexpected failure: %s", e.what());
  } catch (...) {
    LogPrintf(1, 0, "The export stopped on an unexpected failure.");
  }
  return false;
}
