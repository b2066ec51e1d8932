/*
 * Builds session models and runs them through the plug-in's entry point, each run in a temporary
 * folder of its own. Sources are described with a request to synthesise them in that same folder,
 * so a test's files and the OMF output end up side by side. After a run the output can be listed
 * and the folder's names and the log examined.
 */
#include "WriterFixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Listing.h"
#include "plugin/QuillaneInterface.h"
#include "refhost/Builders.h"

refhost::RunOutcome WriterRun::Run(const refhost::ExportSessionModel& model, const refhost::BeforeRun& before) {
  refhost::ExportDocument document{Output(), model};
  return refhost::RunExportDocument(document, &SessionInterface, before);
}

std::string WriterRun::Listing() const { return ListOmfFile(Output()); }

std::vector<std::string> WriterRun::ListingLines() const {
  std::vector<std::string> lines;
  std::istringstream in(Listing());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool WriterRun::Logged(const std::string& line) const {
  for (const std::string& l : m_log.LogLines())
    if (l == line) return true;
  return false;
}

std::vector<std::string> WriterRun::FolderNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_dir.path())))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

refhost::SourceFileModel WriterRun::Source(std::int32_t id, const std::string& name, std::int64_t frames,
                                           std::int32_t bits, std::int32_t channels) const {
  refhost::SourceFileModel s;
  s.id = id;
  s.path = File(name);
  // For example, 1000 stereo frames count as 2000 samples.
  s.sampleCount = frames * channels;  // the host counts the samples of every channel
  refhost::SynthRequest make;
  // The length test keeps the subtraction from wrapping on short names. Any name without the .wav
  // ending becomes AIFF.
  make.format = name.size() > 4 && name.substr(name.size() - 4) == ".wav" ? "wav" : "aif";
  make.bits = bits;
  make.channels = channels;
  make.frames = frames;
  s.make = make;
  return s;
}

refhost::TrackModel AudioTrack(const std::string& name, std::int32_t channels, std::vector<refhost::ClipModel> clips) {
  refhost::TrackModel t;
  t.name = name;
  t.channelCount = channels;
  for (auto& c : clips) t.clips.emplace_back(std::move(c));
  return t;
}

refhost::ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
                        std::int64_t inPoint) {
  return refhost::Clip(id, fileId, start, duration, inPoint, "clip " + std::to_string(id));
}

refhost::ExportSessionModel Session(std::vector<refhost::SourceFileModel> sources,
                                    std::vector<refhost::TrackModel> tracks) {
  refhost::ExportSessionModel model;
  model.name = std::string("Mix");
  for (auto& s : sources) model.sourceFiles.emplace_back(std::move(s));
  for (auto& t : tracks) model.tracks.emplace_back(std::move(t));
  // Applies to exactly one track; an empty list or a longer one is passed on unchanged.
  if (model.tracks.size() == 1) {
    refhost::TrackModel picture;
    picture.kind = 2;
    picture.name = "Picture";
    model.tracks.emplace_back(picture);
  }
  return model;
}

