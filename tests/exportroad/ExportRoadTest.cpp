// The bundled example and the host values at the edge of what the export takes, through the
// built OMF.vesp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>

#include "ExportRoadFixture.h"
#include "PanAttributes.h"
#include "refhost/Builders.h"
#include "refhost/ImportObjects.h"
#include "refhost/Documents.h"
#include "os/os_services.h"
#include "refhost/HostPaths.h"

namespace {

struct ExampleSource {
  std::string name;
  std::int32_t channels;
};
const ExampleSource kExampleSources[] = {{"dialog.wav", 1}, {"music.aif", 2}};

TEST_F(ExportRoad, BundledExampleReferencedAndEmbedded) {
  const bool sox = SoxAvailable();
  for (const bool embed : {false, true}) {
    SCOPED_TRACE(embed ? "embedded" : "referenced");
    const std::string folder = dir.File(embed ? "embedded" : "referenced");
    std::filesystem::create_directories(refhost::FsPath(folder));
    refhost::ExportDocument document =
        refhost::ParseExportDocument(refhost::ReadTextFile(OMF_EXAMPLE_SESSION), folder);
    // Beside the sources, where the listing looks for the media that relative locators name.
    document.path = folder + "/media/example.omf";
    document.session.embedMedia = embed;
    // The sources as they were before the export, read by sox, channel by channel.
    std::vector<std::string> before;
    refhost::RunOutcome exported =
        refhost::RunExportDocument(document, library.Entry(), [&](refhost::ReferenceHost&) {
          if (!sox) return;
          for (const ExampleSource& s : kExampleSources)
            for (std::int32_t k = 1; k <= s.channels; ++k) before.push_back(SoxChannel(folder + "/media/" + s.name, 16, k));
        });
    ASSERT_EQ(exported.conversionResult, 0);
    // The stereo music track's pan automation is the one thing the file leaves out, and says so.
    const auto messages = Messages(exported);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].op, "AddWarningText");
    EXPECT_EQ(messages[0].text.value_or(""),
              "The pan automation of the stereo track \"Music\" is not written to the OMF file: its channels stay "
              "hard left and right.");
    std::vector<std::string> deleted = exported.exportFiles->deletedSourceFiles;
    EXPECT_EQ(deleted.size(), embed ? 2u : 0u);

    // Every pan effect (one per clip of each channel track) holds its "_USER" list: the count
    // of its points, then one attribute per point; no attribute is left unheld.
    const std::vector<PanEffectAttributes> pans = PanEffectAttributesOf(document.path);
    EXPECT_EQ(pans.size(), 4u);
    for (const PanEffectAttributes& pan : pans) {
      EXPECT_TRUE(pan.held);
      ASSERT_GE(pan.entries.size(), 2u);
      EXPECT_EQ(pan.entries[0], (std::pair<std::string, std::string>{
                                    "PanValuesFollow", "count=" + std::to_string(pan.entries.size() - 1)}));
    }
    EXPECT_EQ(UnreachableAttributes(document.path), 0);

    const std::vector<std::string> lines = ListingLines(document.path);
    EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
    if (!embed) {
      // The sources are WAVE and AIFF files, not OMF files, and their descriptors say so.
      const std::vector<std::string> descriptors = LinesHolding(lines, "descriptor class=");
      EXPECT_EQ(descriptors.size(), 2u);
      for (const std::string& d : descriptors) EXPECT_NE(d.find(" isOMFI=0"), std::string::npos) << d;
      // One file mob per source, named by its locator; each channel track plays its own channel.
      EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"dialog.wav\"").size(), 1u);
      EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"music.aif\"").size(), 1u);
      EXPECT_EQ(LinesHolding(lines, "channels=2 samples=144000").size(), 2u);
      EXPECT_NE(LinesHolding(ListingBlock(lines, "name=\"Music_L\""), "SCLP").at(0).find(" track=1 "), std::string::npos);
      EXPECT_NE(LinesHolding(ListingBlock(lines, "name=\"Music_R\""), "SCLP").at(0).find(" track=2 "), std::string::npos);
      // Imported back, every clip points at its source where the export found it.
      const refhost::RunOutcome imported = Import(document.path, folder + "/assets");
      ASSERT_EQ(imported.conversionResult, 0);
      std::set<std::filesystem::path> assets, sources;
      for (const std::string& a : AssetFiles(imported)) assets.insert(refhost::FsPath(a).lexically_normal());
      for (const ExampleSource& e : kExampleSources) sources.insert(refhost::FsPath(folder + "/media/" + e.name).lexically_normal());
      EXPECT_EQ(assets, sources);
      continue;
    }
    EXPECT_EQ(LinesHolding(lines, "media track=1 present=1 codec=AIFC rate=48000/1 bits=16 channels=1").size(), 3u);
    const refhost::RunOutcome imported = Import(document.path, folder + "/assets");
    ASSERT_EQ(imported.conversionResult, 0);
    std::vector<std::string> after;
    for (const std::string& asset : AssetFiles(imported)) after.push_back(SoxChannel(asset, 16, 1));
    ASSERT_EQ(after.size(), 3u);
    if (!sox) continue;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(before == after);
  }
}

// Ten hours into a 96 kHz session: 3,456,000,000 samples, beyond the signed 32-bit range but
// within the unsigned one that the file's positions use.
TEST_F(ExportRoad, LateStartAt96kHz) {
  refhost::ExportSessionModel session =
      OneTrackPerSource({MadeSource(1, dir.File("late.wav"), "wav", 16, 1, 9600)}, 16, false);
  session.sampleRate = 96000;
  session.startOffset = 3456000000;
  const refhost::RunOutcome exported = Export(session, dir.File("late.omf"));
  ASSERT_EQ(exported.conversionResult, 0);
  EXPECT_TRUE(Messages(exported).empty());
  EXPECT_EQ(LinesHolding(ListingLines(dir.File("late.omf")), "TCCP").at(0), "    TCCP len=3 start=900000 drop=0 fps=25");
}

// Clips near 2^31 samples and ending at 2^32 - 1 (a day at 48 kHz), on a track whose pan moves:
// exported and imported back through the built plug-in, each comes back at its place with its
// fades and its pan curve, every value taken unsigned on the way.
TEST_F(ExportRoad, ClipsUpToTheEndOfThe32BitRange) {
  refhost::ExportSessionModel session =
      OneTrackPerSource({MadeSource(1, dir.File("long.wav"), "wav", 16, 1, 4800)}, 16, false);
  refhost::TrackModel& track = *session.tracks[0];
  track.clips.clear();
  struct Placed {
    std::int64_t start;
    std::int64_t fade;
  } const placed[] = {{2147483600, 480}, {4294967295 - 4800, 240}};
  std::int32_t id = 1;
  for (const Placed& p : placed) {
    refhost::ClipModel clip = refhost::Clip(id, 1, p.start, 4800, 0, "clip " + std::to_string(id));
    clip.fadeIn = refhost::FadeModel{0, p.fade};
    clip.fadeOut = refhost::FadeModel{4800 - p.fade, 4800};
    track.clips.emplace_back(clip);
    ++id;
  }
  refhost::ComponentModel panner;
  panner.componentId = "Soundloom.StereoPanner";
  panner.displayName = "StereoPanner";
  panner.parameters.push_back(
      {std::string("Pan"), 0.0f, std::vector<refhost::KeyframeModel>{{0.25f, 2147483600}, {0.75f, 4294967295}}});
  track.panner = panner;
  const refhost::RunOutcome exported = Export(session, dir.File("long.omf"));
  ASSERT_EQ(exported.conversionResult, 0);
  const refhost::RunOutcome imported = Import(dir.File("long.omf"), dir.File("assets"));
  ASSERT_EQ(imported.conversionResult, 0);
  const auto& tracks = imported.host->importSession()->tracks;
  ASSERT_EQ(tracks.size(), 1u);
  ASSERT_EQ(tracks[0]->clips.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(tracks[0]->clips[c]->start.value_or(-1), placed[c].start);
    EXPECT_EQ(tracks[0]->clips[c]->duration.value_or(-1), 4800);
  }
  ASSERT_TRUE(tracks[0]->panner);
  const refhost::ParameterRecord* pan = nullptr;
  for (const refhost::ParameterRecord& p : tracks[0]->panner->parameters)
    if (p.keyframes) pan = &p;
  ASSERT_TRUE(pan);
  const auto& keys = pan->keyframes->keyframes;
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front().position, 2147483600);
  EXPECT_NEAR(keys.front().value, 0.25f, 1e-4);
  EXPECT_EQ(keys.back().position, 4294967295);
  EXPECT_NEAR(keys.back().value, 0.75f, 1e-4);
}

TEST_F(ExportRoad, HostValuesBeyondTheFileAreRefusedClearly) {
  struct Case {
    const char* name;
    std::int64_t startOffset, clipStart, inPoint;
    bool nullPath;
    std::int32_t message;
  } cases[] = {
      {"clip start INT64_MAX", 0, std::numeric_limits<std::int64_t>::max(), 0, false, 3500},
      {"in point INT64_MIN", 0, 0, std::numeric_limits<std::int64_t>::min(), false, 3500},
      {"clip start past 2^32", 0, std::int64_t{1} << 32, 0, false, 3500},
      {"start offset past 2^32", std::int64_t{1} << 32, 0, 0, false, 3500},
      {"source without a path", 0, 0, 0, true, 3006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refhost::ExportSessionModel session =
        OneTrackPerSource({MadeSource(1, dir.File("s.wav"), "wav", 16, 1, 4800)}, 16, true);
    session.startOffset = c.startOffset;
    refhost::ClipModel& clip = *session.tracks[0]->clips[0];
    clip.start = c.clipStart;
    clip.inPoint = c.inPoint;
    if (c.nullPath) {
      session.sourceFiles[0]->path.reset();
      session.sourceFiles[0]->make.reset();
    }
    const refhost::RunOutcome exported = Export(session, dir.File("edge.omf"));
    EXPECT_NE(exported.conversionResult, 0);
    const auto messages = Messages(exported);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.at(0).number, c.message);
    EXPECT_FALSE(std::filesystem::exists(refhost::FsPath(dir.File("edge.omf"))));
    EXPECT_TRUE(exported.exportFiles->deletedSourceFiles.empty());
  }
}

// A source that opens but holds no audio the writer can read (a ".wav" without a RIFF header
// passes the host check untested): the export says which clips lack audio, and no source is
// deleted, not even the ones that were embedded whole.
TEST_F(ExportRoad, ClipsWithoutAudioKeepEverySource) {
  const std::string good = dir.File("good.wav"), junk = dir.File("junk.wav");
  refhost::ExportSessionModel session = OneTrackPerSource(
      {MadeSource(1, good, "wav", 16, 1, 4800), MadeSource(2, junk, "wav", 16, 1, 4800)}, 16, true);
  session.sourceFiles[1]->make.reset();
  ASSERT_TRUE(WriteWholeFile(junk, std::string(9600, '\x01')));
  const refhost::RunOutcome exported = Export(session, dir.File("mix.omf"));
  EXPECT_EQ(exported.conversionResult, 0);
  EXPECT_TRUE(exported.exportFiles->deletedSourceFiles.empty());
  EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(good)));
  EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(junk)));
  const std::string report = WarningText(exported, "lack their audio");
  EXPECT_NE(report.find("\"clip 2\" (" + junk + ")"), std::string::npos) << report;
  EXPECT_EQ(report.find("clip 1"), std::string::npos) << report;
  const std::string kept = WarningText(exported, "Source files kept");
  EXPECT_NE(kept.find(good + " (other clips lack their audio)"), std::string::npos) << kept;
  EXPECT_NE(kept.find(junk + " (its audio could not be read)"), std::string::npos) << kept;
}

// An export that was killed left its temporary file beside the target; the next export to that
// target clears it away, but not the file of an export still writing, nor other files.
TEST_F(ExportRoad, StaleTemporariesOfTheTargetAreRemoved) {
  const std::string target = dir.File("mix.omf");
  const std::string stale = target + ".~tmp0123456789ab";
  const std::string held = target + ".~tmpba9876543210";
  const std::string others[] = {target + ".~tmp0123", dir.File("other.omf.~tmp0123456789ab"), target + ".bak"};
  for (const std::string& path : {stale, held}) ASSERT_TRUE(WriteWholeFile(path, std::string(4096, 'x')));
  for (const std::string& path : others) ASSERT_TRUE(WriteWholeFile(path, "keep"));
  const os::FileHandle writer = os::OpenForReadWrite(held);
  ASSERT_TRUE(os::HoldWhileWriting(writer));

  const refhost::RunOutcome exported =
      Export(OneTrackPerSource({MadeSource(1, dir.File("s.wav"), "wav", 16, 1, 4800)}, 16, false), target);
  os::Close(writer);
  ASSERT_EQ(exported.conversionResult, 0);
  EXPECT_FALSE(std::filesystem::exists(refhost::FsPath(stale)));
  EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(held)));
  for (const std::string& path : others) EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(path))) << path;
#ifndef _WIN32
  const std::string log = ReadWholeFile(appData.File("Ostrand/Soundloom/7.0/logs/OMF_Log.txt"));
  EXPECT_NE(log.find("Removed \"" + stale + "\", left behind by an export to the same file that did not finish."),
            std::string::npos);
  EXPECT_EQ(log.find(held), std::string::npos);
#endif
}

}  // namespace
