// The bundled example and the host values at the edge of what the export takes, through the
// built OMF.vesp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "ExportRoadFixture.h"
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
    EXPECT_TRUE(Messages(exported).empty());
    std::vector<std::string> deleted = exported.exportFiles->deletedSourceFiles;
    EXPECT_EQ(deleted.size(), embed ? 2u : 0u);

    const std::vector<std::string> lines = ListingLines(document.path);
    EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
    if (!embed) {
      // One file mob per source, named by its locator; each channel track plays its own channel.
      EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"dialog.wav\"").size(), 1u);
      EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"music.aif\"").size(), 1u);
      EXPECT_EQ(LinesHolding(lines, "channels=2 samples=144000").size(), 2u);
      EXPECT_NE(LinesHolding(ListingBlock(lines, "name=\"Music_L\""), "SCLP").at(0).find(" track=1 "), std::string::npos);
      EXPECT_NE(LinesHolding(ListingBlock(lines, "name=\"Music_R\""), "SCLP").at(0).find(" track=2 "), std::string::npos);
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
