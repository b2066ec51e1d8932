/*
 * Drives export and import round trips through one loaded plug-in library and turns their outcomes
 * into values a test can compare. A test builds a session from synthesised sources, exports it,
 * then reads the file back by importing it or by listing it as text lines. Expected samples are
 * computed afresh from the same synthesis function and never read from the source file, so they
 * remain available after an embedding export has deleted it.
 */
#include "ExportRoadFixture.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "Listing.h"
#include "ListingLines.h"
#include "refhost/Builders.h"
#include "refhost/ImportObjects.h"
#include "refhost/MediaSynth.h"
#include "refhost/ReferenceHost.h"
#include "support/CommandOutput.h"

void ExportRoad::SetUp() {
#ifndef _WIN32
  // The loaded library asks the system for its log folder; keep the log in the test's folder.
  ::setenv("XDG_DATA_HOME", appData.path().c_str(), 1);
#endif
  // A fatal failure here makes googletest skip the test body, so tests may use the library's entry
  // without checking it.
  ASSERT_TRUE(library.Open(OMF_PLUGIN_PATH)) << library.error();
}

refhost::RunOutcome ExportRoad::Export(const refhost::ExportSessionModel& session, const std::string& omfPath,
                                       const refhost::BeforeRun& before) {
  return refhost::RunExportDocument(refhost::ExportDocument{omfPath, session}, library.Entry(), before);
}

refhost::RunOutcome ExportRoad::Import(const std::string& omfPath, const std::string& assetFolder) {
  refhost::ImportDocument document;
  document.path = omfPath;
  document.session.assetFolder = assetFolder;
  return refhost::RunImportDocument(document, library.Entry());
}

// An import that left no session gives an empty list, as does one without assets, so callers check
// the conversion result first. Null assets and those without a path are skipped.
std::vector<std::string> ExportRoad::AssetFiles(const refhost::RunOutcome& imported) {
  std::vector<std::string> files;
  if (!imported.host || !imported.host->importSession()) return files;
  for (const refhost::MediaAssetObject* asset : imported.host->importSession()->mediaAssets)
    if (asset && asset->filePath) files.push_back(*asset->filePath);
  return files;
}

std::vector<refhost::MessageRecord> ExportRoad::Messages(const refhost::RunOutcome& outcome) {
  return outcome.host->context().messages();
}

// Matches only warnings raised by number; those raised as text are separate records, which
// WarningText searches.
bool ExportRoad::HasWarning(const refhost::RunOutcome& outcome, std::int32_t number) {
  for (const refhost::MessageRecord& m : Messages(outcome))
    if (m.op == "AddWarning" && m.number == number) return true;
  return false;
}

std::string ExportRoad::WarningText(const refhost::RunOutcome& outcome, const std::string& part) {
  for (const refhost::MessageRecord& m : Messages(outcome))
    if (m.op == "AddWarningText" && m.text && m.text->find(part) != std::string::npos) return *m.text;
  return {};
}

// Writes nothing to disk: the model only carries the request. A test that supplies its own file
// resets `make` afterwards.
refhost::SourceFileModel MadeSource(std::int32_t id, const std::string& path, const std::string& format,
                                    std::int32_t bits, std::int32_t channels, std::int64_t frames) {
  refhost::SourceFileModel s;
  s.id = id;
  s.path = path;
  s.sampleCount = frames * channels;  // the host counts the samples of every channel
  refhost::SynthRequest make;
  make.format = format;
  make.bits = bits;
  make.channels = channels;
  make.frames = frames;
  s.make = make;
  return s;
}

refhost::ExportSessionModel OneTrackPerSource(std::vector<refhost::SourceFileModel> sources, std::int32_t bits,
                                              bool embed) {
  refhost::ExportSessionModel session;
  session.name = std::string("Road");
  session.bitDepth = bits;
  session.embedMedia = embed;
  std::int32_t clipId = 1;
  for (const refhost::SourceFileModel& s : sources) {
    refhost::TrackModel track;
    track.name = "Src" + std::to_string(s.id);
    track.channelCount = s.make ? s.make->channels : 1;
    // A clip's length is in frames, while sampleCount covers all channels: 4800 stereo frames give
    // a sampleCount of 9600 but a clip of 4800. Without a synthesis request the source is taken as
    // mono, where the two agree.
    const std::int64_t frames = s.make ? s.make->frames : s.sampleCount;
    track.clips.emplace_back(refhost::Clip(clipId, s.id, 0, frames, 0, "clip " + std::to_string(clipId)));
    ++clipId;
    session.tracks.emplace_back(track);
    session.sourceFiles.emplace_back(s);
  }
  // Added last, so that tracks[i] and sourceFiles[i] belong to the same source.
  refhost::TrackModel picture;
  picture.kind = 2;
  picture.name = "Picture";
  session.tracks.emplace_back(picture);
  return session;
}

std::vector<std::int32_t> MadeChannel(std::int32_t bits, std::int32_t channel, std::int64_t frames) {
  std::vector<std::int32_t> samples;
  for (std::int64_t f = 0; f < frames; ++f) samples.push_back(refhost::SynthSample(f, channel, bits));
  return samples;
}

std::string MadeChannelChecksum(std::int32_t bits, std::int32_t channel, std::int64_t frames) {
  // FNV-1a over the samples little-endian, as the listing reads a stream.
  std::uint32_t hash = 2166136261u;
  // Only the low bits / 8 bytes count, lowest first: a 16-bit -2 feeds FE, then FF. The unsigned
  // cast keeps sign bits out of the shift.
  for (std::int32_t sample : MadeChannel(bits, channel, frames))
    for (std::int32_t b = 0; b < bits / 8; ++b) hash = (hash ^ ((static_cast<std::uint32_t>(sample) >> (8 * b)) & 0xFF)) * 16777619u;
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

std::string SoxChannel(const std::string& path, std::int32_t bits, std::int32_t channel) {
  // -D turns dithering off, which would otherwise alter samples at random. The headerless output
  // lets a WAVE and an AIFF file be compared byte for byte. The path stands in single quotes, so
  // it must not contain one.
  return CommandOutput("sox -D '" + path + "' -t raw -e signed -b " + std::to_string(bits) + " -L - remix " +
                       std::to_string(channel) + " 2>/dev/null");
}

std::vector<std::string> ListingLines(const std::string& omfPath) { return SplitListing(ListOmfFile(omfPath)); }
