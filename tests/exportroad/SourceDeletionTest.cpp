// An embedding export deletes a source only when the file holds every channel and every frame
// that the source's own header declares, whatever its track plays of it; every other source stays
// and is named with why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "ExportRoadFixture.h"
#include "refhost/HostPaths.h"

namespace {

const char kKept[] = "Source files kept because the OMF file does not hold all of their audio: ";
const char kFramesMissing[] = "frames that its header declares are missing";

struct Placement {
  std::int32_t sourceChannels, trackChannels;
  std::set<std::int32_t> embedded;  // the source channels the file holds, from 0
  const char* unplayed;             // why the source stays when every frame is there; null: deleted
};

TEST_F(ExportRoad, SourceDeletedOnlyWhenTheFileHoldsAllOfIt) {
  const Placement placements[] = {
      {1, 1, {0}, nullptr},
      {1, 2, {0}, nullptr},  // both sides play the one channel
      {1, 6, {0}, nullptr},
      {2, 1, {0}, "channel 2 of 2 is played by no track"},
      {2, 2, {0, 1}, nullptr},
      {2, 6, {0, 1}, nullptr},  // the further channels play the source's last
      {6, 1, {0}, "channels 2, 3, 4, 5 and 6 of 6 are played by no track"},
      {6, 2, {0, 1}, "channels 3, 4, 5 and 6 of 6 are played by no track"},
      {6, 6, {0, 1, 2, 3, 4, 5}, nullptr},
  };
  const struct {
    const char* format;
    std::int32_t bits;
  } formats[] = {{"wav", 16}, {"aif", 24}};
  constexpr std::int64_t kFrames = 2000;
  int n = 0;
  for (const auto& format : formats)
    for (const Placement& p : placements)
      for (const bool truncated : {false, true}) {
        SCOPED_TRACE(std::string(format.format) + ", " + std::to_string(p.sourceChannels) + " channels on " +
                     std::to_string(p.trackChannels) + (truncated ? ", cut short" : ""));
        const std::string folder = dir.File("case" + std::to_string(++n));
        const std::string source = folder + "/source." + format.format;
        refhost::ExportSessionModel session = OneTrackPerSource(
            {MadeSource(1, source, format.format, format.bits, p.sourceChannels, kFrames)}, format.bits, true);
        session.tracks[0]->channelCount = p.trackChannels;
        const refhost::RunOutcome exported = Export(session, folder + "/out.omf", [&](refhost::ReferenceHost&) {
          if (!truncated) return;
          // The last half of the frames cut off; the header still declares all of them.
          const auto path = refhost::FsPath(source);
          std::filesystem::resize_file(
              path, std::filesystem::file_size(path) - kFrames / 2 * p.sourceChannels * format.bits / 8);
        });
        ASSERT_EQ(exported.conversionResult, 0);

        // What is embedded: one stream per channel played, holding what the source holds of it.
        const std::int64_t held = truncated ? kFrames - kFrames / 2 : kFrames;
        std::multiset<std::string> want, got;
        for (std::int32_t k : p.embedded) want.insert(MadeChannelChecksum(format.bits, k, held));
        for (const std::string& line : LinesHolding(ListingLines(folder + "/out.omf"), "media track=1 present=1")) {
          EXPECT_EQ(ListingField(line, "samples"), std::to_string(held));
          got.insert(ListingField(line, "pcm_fnv1a"));
        }
        EXPECT_EQ(got, want);

        // What is deleted, and what is warned.
        std::string why = p.unplayed ? p.unplayed : "";
        if (truncated) why += (why.empty() ? "" : ", and ") + std::string(kFramesMissing);
        EXPECT_EQ(std::filesystem::exists(refhost::FsPath(source)), !why.empty());
        std::vector<refhost::MessageRecord> warned;
        if (!why.empty()) warned.push_back({"AddWarningText", 0, kKept + source + " (" + why + ")"});
        EXPECT_EQ(Messages(exported), warned);
      }
}

// A WAVE header whose block alignment is not one whole sample of each of its channels: the frames
// cannot be told apart into the channels the header declares, so the file cannot hold them all
// and the source stays, named with why.
TEST_F(ExportRoad, SourceWhoseFramesDoNotSplitIntoItsChannelsStays) {
  const std::string source = dir.File("take.wav");
  refhost::SourceFileModel made = MadeSource(1, source, "wav", 16, 2, 2000);
  made.make->blockAlign = 2;
  const refhost::RunOutcome exported = Export(OneTrackPerSource({made}, 16, true), dir.File("mix.omf"));
  ASSERT_EQ(exported.conversionResult, 0);
  EXPECT_TRUE(std::filesystem::exists(refhost::FsPath(source)));
  const std::vector<refhost::MessageRecord> warned{
      {"AddWarningText", 0,
       kKept + source + " (its header declares 2 channels, which its frames do not hold as whole samples of each)"}};
  EXPECT_EQ(Messages(exported), warned);
}

}  // namespace
