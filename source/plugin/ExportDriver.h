// The export driver's working state for one call, shared by its checks and its walk.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kelvane/KvOMfI.h"
#include "Kelvane/KvOMfI/ExportBridge.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "vesp/ExportSession.h"

// What a source file's own header says: its channels and frames (0 frames: not known).
struct SourceLayout {
  std::int32_t channels = 1;  // the channels its frames interleave, as the writer splits them
  std::uint32_t frames = 0;
  // The channels the header declares, when more than its frames can be split into.
  std::int32_t declaredChannels = 0;
};

struct ExportContext {
  ExportContext() = default;
  ExportContext(const ExportContext&) = delete;
  ExportContext& operator=(const ExportContext&) = delete;

  std::string path;  // the OMF file to write
  std::string sessionName;
  vesp::Ref<vesp::ExportSession> session;
  vesp::Ref<vesp::MessageList> messages;
  std::int32_t frameRate = 0;
  std::uint8_t ntsc = 0;
  std::uint8_t dropFrame = 0;
  std::int64_t startOffset = 0;
  std::int32_t bitDepth = 0;
  std::int32_t sampleRate = 0;
  std::map<std::int32_t, std::int32_t> fileIndexById;
  std::map<std::int32_t, SourceLayout> sourceLayouts;  // by the file's index
  // The channels of every source file (by full path) that the exported clips play.
  std::map<std::string, std::set<std::int32_t>> usedSourceChannels;
  std::map<std::string, std::vector<std::string>> clipNamesBySource;  // as the host named them
  std::string sourceFolder;
  std::int32_t editRate100 = 0;
  eventRecord templateRecord;
  ChannelFileTable channelTable;
  bool embedMedia = false;
  std::unique_ptr<CProgressDlg> progress;
  std::unique_ptr<COMFbase> base;
  std::int32_t clipNumber = 0;

  void AddError(std::int32_t number) {
    if (messages) messages->AddError(number);
  }
  void AddWarning(std::int32_t number) {
    if (messages) messages->AddWarning(number);
  }
  void AddWarningText(const std::string& text);
};

// Host message numbers of the export.
enum ExportMessage : std::int32_t {
  kErrNoSourceFiles = 3002,
  kErrBitDepth = 3003,
  kErrSampleRate = 3004,
  kErrNoAudioTracks = 3005,
  kErrCannotOpen = 3006,
  kErrFileBitDepth = 3007,
  kErrInvalidFileId = 3008,
  kWarnFatal = 3500,
  kWarnSourceSamples = 3507,
  kWarnNegativeOffset = 3508,
  kWarnBadFileId = 3509,
  kWarnLongClip = 3510,
};

// The edit rate in hundredths of a frame per second for the host's frame rate.
std::int32_t EditRateForFrameRate(std::int32_t frameRate, bool ntsc);
// Fills the template record as a placeholder filler event; always 1.
int FillDefaultEventRecord(std::uint32_t first, std::uint32_t second, std::int32_t editRate100, eventRecord* record);
// Tests one source file against the session; false (the message added, the lines logged) stops
// the export. `layout` receives what the file's header says of its channels and frames.
bool CheckSourceFile(ExportContext& ctx, const std::string& path, std::int64_t neededSamples, SourceLayout* layout);
// Names, in one log line and one warning, the sources that stay on disk and why.
void ReportKept(ExportContext& ctx, const char* why, const std::string& paths);
// Walks the tracks and clips, runs the write and deletes the embedded sources; true on success.
bool WalkAndExport(ExportContext& ctx);
