// Runs export sessions through the plug-in's entry point with the reference host and the real
// OMF writer, and reads what it wrote back through the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ListingLines.h"

#include "refhost/Runner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

class WriterRun {
 public:
  refhost::RunOutcome Run(const refhost::ExportSessionModel& model, const refhost::BeforeRun& before = {});

  std::string Output() const { return m_dir.File("out.omf"); }
  std::string File(const std::string& name) const { return m_dir.File(name); }
  std::string Folder() const { return m_dir.path(); }
  // The written file as the listing program prints it.
  std::string Listing() const;
  std::vector<std::string> ListingLines() const;
  bool Logged(const std::string& line) const;
  std::string LogText() const { return m_log.LogText(); }
  // Names in the output folder (the sources and the OMF file, nothing left behind).
  std::vector<std::string> FolderNames() const;

  // A source that the runner synthesises ("x.wav" WAVE, "x.aif" AIFF).
  refhost::SourceFileModel Source(std::int32_t id, const std::string& name, std::int64_t frames,
                                  std::int32_t bits = 16, std::int32_t channels = 1) const;

 private:
  LogCapture m_log;
  TempDir m_dir;
};

refhost::TrackModel AudioTrack(const std::string& name, std::int32_t channels, std::vector<refhost::ClipModel> clips);
refhost::ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
                        std::int64_t inPoint = 0);
// A session of these sources and tracks (a picture track is added to a single audio track, as
// the host counts tracks).
refhost::ExportSessionModel Session(std::vector<refhost::SourceFileModel> sources,
                                    std::vector<refhost::TrackModel> tracks);
