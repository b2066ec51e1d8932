// What an embedding export does with each kind of source: which audio goes in, which source is
// deleted, which is kept and named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ExportRoadFixture.h"
#include "refhost/HostPaths.h"

namespace {

enum class Damage { kNone, kTruncated, kMissing };

struct SourceCase {
  const char* name;
  const char* format;
  std::int32_t bits, channels;
  Damage damage;
  std::int64_t frames = 12000;  // more than one copy block
};

// Cuts the last half of the sound data off, at a whole frame: the header still promises all of it.
void CutSecondHalf(const std::string& path, std::int64_t frames, std::int32_t frameBytes) {
  const auto size = std::filesystem::file_size(refhost::FsPath(path));
  std::filesystem::resize_file(refhost::FsPath(path), size - static_cast<std::uintmax_t>(frames / 2 * frameBytes));
}

TEST_F(ExportRoad, EmbeddingEachKindOfSource) {
  const SourceCase cases[] = {
      {"mono WAVE, 16 bits", "wav", 16, 1, Damage::kNone},
      {"stereo AIFF, 16 bits", "aif", 16, 2, Damage::kNone},
      {"stereo WAVE, 24 bits", "wav", 24, 2, Damage::kNone},
      {"6-channel WAVE, 16 bits", "wav", 16, 6, Damage::kNone},
      {"6-channel AIFF, 24 bits", "aif", 24, 6, Damage::kNone},
      {"mono AIFF, 24 bits, cut short", "aif", 24, 1, Damage::kTruncated},
      {"stereo WAVE, 16 bits, cut short", "wav", 16, 2, Damage::kTruncated},
      {"6-channel AIFF, 16 bits, cut short", "aif", 16, 6, Damage::kTruncated},
      {"stereo AIFF, 16 bits, missing", "aif", 16, 2, Damage::kMissing},
      // Sources read in several blocks whose ends cut a frame.
      {"stereo AIFF, 24 bits, several read blocks", "aif", 24, 2, Damage::kNone, 200003},
      {"6-channel WAVE, 24 bits, several read blocks, cut short", "wav", 24, 6, Damage::kTruncated, 100001},
  };
  const bool sox = SoxAvailable();
  int n = 0;
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t frames = c.frames;
    const std::string folder = dir.File("case" + std::to_string(++n));
    std::filesystem::create_directories(refhost::FsPath(folder));
    const std::string source = folder + "/source." + c.format;
    const std::string keep = folder + "/before." + c.format;
    refhost::ExportSessionModel session =
        OneTrackPerSource({MadeSource(1, source, c.format, c.bits, c.channels, frames)}, c.bits, true);
    const std::string omf = folder + "/out.omf";
    if (c.damage == Damage::kNone) {
      // Referenced: the file mob describes the whole file, and channel track k plays channel k.
      refhost::ExportSessionModel referenced = session;
      referenced.embedMedia = false;
      const std::string ref = folder + "/ref.omf";
      ASSERT_EQ(Export(referenced, ref).conversionResult, 0);
      const std::vector<std::string> lines = ListingLines(ref);
      EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
      EXPECT_EQ(LinesHolding(lines, "kind=FILE").size(), 1u);
      std::vector<std::string> played;
      for (const std::string& l : LinesHolding(ListingBlock(lines, "kind=COMP"), "SCLP"))
        played.push_back(l.substr(l.find(" track=")));
      std::vector<std::string> channels;
      for (std::int32_t k = 1; k <= c.channels; ++k) channels.push_back(" track=" + std::to_string(k) + " start=0");
      EXPECT_EQ(played, channels);
    }
    refhost::RunOutcome exported = Export(session, omf, [&](refhost::ReferenceHost&) {
      if (c.damage == Damage::kTruncated) CutSecondHalf(source, frames, c.channels * c.bits / 8);
      if (c.damage == Damage::kMissing) std::filesystem::remove(refhost::FsPath(source));
      if (c.damage != Damage::kMissing) std::filesystem::copy_file(refhost::FsPath(source), refhost::FsPath(keep));
    });
    const bool deleted = !std::filesystem::exists(refhost::FsPath(source));

    if (c.damage == Damage::kMissing) {
      EXPECT_NE(exported.conversionResult, 0);
      EXPECT_EQ(Messages(exported).at(0).number, 3006);
      EXPECT_FALSE(std::filesystem::exists(refhost::FsPath(omf)));
      continue;
    }
    ASSERT_EQ(exported.conversionResult, 0);
    EXPECT_FALSE(HasWarning(exported, 3500));
    if (c.damage == Damage::kNone) {
      EXPECT_TRUE(deleted);
      EXPECT_TRUE(Messages(exported).empty());
    } else {
      // A source that holds less than its header promises is never deleted, and it is named.
      EXPECT_FALSE(deleted);
      EXPECT_NE(WarningText(exported, source).find("kept"), std::string::npos);
    }
    const std::vector<std::string> lines = ListingLines(omf);
    EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
    EXPECT_EQ(LinesHolding(lines, "media track=1 present=1 codec=AIFC").size(), static_cast<std::size_t>(c.channels));

    // Every channel of the source comes back from the file as its own asset, sample for sample.
    const refhost::RunOutcome imported = Import(omf, folder + "/assets");
    ASSERT_EQ(imported.conversionResult, 0);
    const std::vector<std::string> assets = AssetFiles(imported);
    ASSERT_EQ(assets.size(), static_cast<std::size_t>(c.channels));
    if (!sox) continue;
    std::vector<std::string> want, got;
    for (std::int32_t k = 1; k <= c.channels; ++k) want.push_back(SoxChannel(keep, c.bits, k));
    for (const std::string& asset : assets) got.push_back(SoxChannel(asset, c.bits, 1));
    const std::size_t expectFrames = c.damage == Damage::kNone ? frames : frames - frames / 2;
    for (const std::string& w : want) EXPECT_EQ(w.size(), expectFrames * static_cast<std::size_t>(c.bits / 8));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(want == got);
  }
}

}  // namespace
