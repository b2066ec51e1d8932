// Runs export sessions through the plug-in's entry point with the reference host, and keeps the
// description the writer was handed.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Kelvane/KvOMfI.h"
#include "refhost/Runner.h"
#include "support/LogCapture.h"

namespace refhost {
inline void PrintTo(const MessageRecord& m, std::ostream* os) {
  *os << m.op << "(" << m.number << (m.text ? ", \"" + *m.text + "\"" : std::string()) << ")";
}
}  // namespace refhost

struct CapturedEvent {
  std::string clipName, fullPath, channelFileName, mediaLocator;
  std::int32_t editPoint, length, rampUp, rampUpHalf, rampDown, rampDownHalf, datasetOffset, clipId;
  std::int32_t numChannels, fileSamples, fileType;
  float startGain, clipGain, channelGain;
  std::vector<std::pair<std::int32_t, float>> gain, pan;
};

struct CapturedTrack {
  std::string name;
  double gain, pan;
  std::vector<CapturedEvent> events;
};

struct CapturedDescription {
  bool written = false;
  std::string sessionName, outputPath, mediaFolder;
  std::uint32_t sampleRate = 0, eventCount = 0, trackCount = 0;
  std::int32_t editRateNum = 0, editRateDen = 0, startOffset = 0;
  std::uint32_t dropFrame = 0, embedMedia = 0;
  std::vector<CapturedTrack> tracks;
};

class ExportRun {
 public:
  ExportRun();
  ~ExportRun();

  // What the stand-in writer does: its result, the sources it reports as embedded, or a throw.
  int writerResult = 0;
  std::vector<std::string> embedded;  // channel 0 of each
  std::vector<std::pair<std::string, std::int32_t>> embeddedChannels;
  int throwCode = 0;
  // Another program puts its own file at the output path once the write is done.
  bool replaceOutput = false;

  refhost::RunOutcome Run(refhost::ExportSessionModel spec);

  std::string Folder() const { return m_dir.path(); }
  std::string File(const std::string& name) const { return m_dir.File(name); }
  const CapturedDescription& description() const { return m_description; }
  std::vector<std::string> LogBody() const;  // log lines after the header
  bool Logged(const std::string& line) const;
  static std::vector<refhost::MessageRecord> Messages(const refhost::RunOutcome& outcome);

  // A source file that the runner synthesises.
  refhost::SourceFileModel WaveSource(std::int32_t id, const std::string& name, std::int64_t frames,
                                     std::int32_t bits = 16, std::int32_t channels = 1) const;

  CapturedDescription m_description;

 private:
  LogCapture m_log;
  TempDir m_dir;
};

// A one-track (audio) session: a second track is added so that the track count check passes.
refhost::ExportSessionModel SessionWith(std::vector<refhost::SourceFileModel> sources, std::vector<refhost::TrackModel> tracks);
refhost::ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
                       std::int64_t inPoint = 0);
