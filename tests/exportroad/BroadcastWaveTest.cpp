// WAVE sources whose headers carry further chunks before, between and after "fmt " and "data",
// as recorders write them: their channels export in both modes as a plain file's do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ExportRoadFixture.h"
#include "refhost/HostPaths.h"
#include "support/AiffSamples.h"

namespace {

struct Header {
  const char* name;
  std::vector<std::string> beforeFmt, beforeData;
};

TEST_F(ExportRoad, BroadcastWaveSourcesExportLikePlainOnes) {
  const Header headers[] = {
      {"bext first, JUNK before the data", {"bext:602"}, {"JUNK:28"}},
      // Two chunks before the format defeat a header test that looks at the first two only.
      {"bext and LIST of odd sizes first, fact before the data", {"bext:603", "LIST:27"}, {"fact"}},
  };
  constexpr std::int64_t kFrames = 7001;  // more than one copy block, and an odd data size
  int n = 0;
  for (const Header& header : headers)
    for (const std::int32_t channels : {1, 2, 6})
      for (const std::int32_t bits : {16, 24}) {
        SCOPED_TRACE(std::string(header.name) + ", " + std::to_string(channels) + " channels, " +
                     std::to_string(bits) + " bits");
        const std::string folder = dir.File("case" + std::to_string(++n));
        const std::string source = folder + "/take.wav";
        refhost::SourceFileModel made = MadeSource(1, source, "wav", bits, channels, kFrames);
        made.make->chunksBeforeFmt = header.beforeFmt;
        made.make->chunksBeforeData = header.beforeData;
        refhost::ExportSessionModel session = OneTrackPerSource({made}, bits, false);

        // Referenced: one file mob of one track per channel, and channel track k plays channel k.
        const std::vector<std::string> listed = [&] {
          const refhost::RunOutcome referenced = Export(session, folder + "/ref.omf");
          EXPECT_EQ(referenced.conversionResult, 0);
          return ListingLines(folder + "/ref.omf");
        }();
        EXPECT_EQ(LinesHolding(listed, "kind=FILE").size(), 1u);
        EXPECT_THAT(FileMobsShortOfChannelTracks(listed), testing::IsEmpty());
        std::vector<std::string> played, want;
        for (const std::string& l : LinesHolding(ListingBlock(listed, "kind=COMP"), "SCLP"))
          played.push_back(ListingField(l, "track"));
        for (std::int32_t k = 1; k <= channels; ++k) want.push_back(std::to_string(k));
        EXPECT_EQ(played, want);

        // Embedded: the source goes, and every channel comes back sample for sample.
        session.embedMedia = true;
        const refhost::RunOutcome embedded = Export(session, folder + "/mix.omf");
        ASSERT_EQ(embedded.conversionResult, 0);
        EXPECT_TRUE(Messages(embedded).empty());
        EXPECT_FALSE(std::filesystem::exists(refhost::FsPath(source)));
        const refhost::RunOutcome imported = Import(folder + "/mix.omf", folder + "/assets");
        ASSERT_EQ(imported.conversionResult, 0);
        std::vector<std::vector<std::int32_t>> expected, back;
        for (std::int32_t k = 0; k < channels; ++k) expected.push_back(MadeChannel(bits, k, kFrames));
        for (const std::string& asset : AssetFiles(imported)) {
          const std::optional<AiffSamples> audio = ReadAiffSamples(asset);
          ASSERT_TRUE(audio) << asset;
          EXPECT_EQ(audio->channels, 1);
          EXPECT_EQ(audio->bits, bits);
          back.push_back(audio->samples);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(back.begin(), back.end());
        EXPECT_TRUE(back == expected);
      }
}

// A 24-bit source in a 16-bit session whose header the source test passes untested: its samples
// are not of the stream's size, so none go in garbled, and it stays, named with its clip.
TEST_F(ExportRoad, WaveSamplesOfAnotherSizeAreNotCopied) {
  const std::string source = dir.File("take.wav");
  refhost::SourceFileModel made = MadeSource(1, source, "wav", 24, 2, 4800);
  made.make->chunksBeforeFmt = {"bext:602", "LIST"};
  const refhost::RunOutcome exported = Export(OneTrackPerSource({made}, 16, true), dir.File("mix.omf"));
  ASSERT_EQ(exported.conversionResult, 0);
  EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(source)));
  EXPECT_NE(WarningText(exported, "lack their audio").find("\"clip 1\" (" + source + ")"), std::string::npos);
  for (const std::string& line : LinesHolding(ListingLines(dir.File("mix.omf")), "media track=1 present=1"))
    EXPECT_EQ(ListingField(line, "samples"), "0") << line;
}

}  // namespace
