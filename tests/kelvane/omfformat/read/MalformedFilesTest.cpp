// Damaged copies of real files: cut short, or with four bytes overwritten inside the objects
// that the composition readers walk. A damaged track is skipped and the next one read; a damaged
// composition is skipped; a damaged container is refused at open. Nothing crashes or leaks.
#include <gtest/gtest.h>

#include <string>

#include "ImportFixture.h"

namespace {

enum class Outcome { kRefused, kNoSound, kTrackSkipped, kCompositionSkipped };

struct Damage {
  const char* sample;
  int cutPercent;        // keep this share of the file
  int overwritePercent;  // overwrite four bytes from here (-1: none)
  unsigned char with;
  Outcome outcome;
  std::size_t events;  // events that survive, with stand-in media
};

class MalformedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(MalformedFile, IsRefusedOrLosesOnlyWhatIsDamaged) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  const Damage& d = GetParam();
  std::string bytes = ReadWholeFile(SampleFile(std::string(d.sample) + ".omf"));
  ASSERT_FALSE(bytes.empty());
  bytes.resize(bytes.size() * static_cast<std::size_t>(d.cutPercent) / 100);
  if (d.overwritePercent >= 0) {
    const std::size_t at = bytes.size() * static_cast<std::size_t>(d.overwritePercent) / 100;
    for (std::size_t i = at; i < at + 4 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(d.with);
  }
  TempDir dir;
  const std::string path = dir.File("damaged.omf");
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(path, options);
  const std::string log = run.LogText();
  EXPECT_NE(log.find("End Quillane"), std::string::npos);
  EXPECT_EQ(run.result.thrown, 0);
  std::size_t events = 0;
  for (const auto& composition : run.result.compositions)
    for (const ImportedTrack& t : composition) events += t.events.size();
  switch (d.outcome) {
    case Outcome::kRefused:
      EXPECT_NE(run.result.openResult, 0);
      break;
    case Outcome::kNoSound:
      EXPECT_EQ(run.result.openResult, 0);
      EXPECT_FALSE(run.result.imported);
      break;
    case Outcome::kTrackSkipped:
      EXPECT_TRUE(run.result.imported);
      EXPECT_NE(log.find("OMF Track Import Failed"), std::string::npos);
      EXPECT_EQ(events, d.events);
      break;
    case Outcome::kCompositionSkipped:
      EXPECT_TRUE(run.result.imported);
      EXPECT_NE(log.find("OMF Composition Import Failed"), std::string::npos);
      EXPECT_TRUE(run.result.compositions.empty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, MalformedFile,
    ::testing::Values(Damage{"Complx2x", 50, -1, 0, Outcome::kRefused, 0},
                      Damage{"Complx2x", 97, -1, 0, Outcome::kRefused, 0},
                      Damage{"Complx2x", 100, 85, 0xFF, Outcome::kTrackSkipped, 1},
                      Damage{"Complx2x", 100, 98, 0x00, Outcome::kTrackSkipped, 1},
                      Damage{"SimpFX2x", 100, 12, 0xFF, Outcome::kTrackSkipped, 0},
                      Damage{"SimpFX2x", 100, 93, 0x00, Outcome::kTrackSkipped, 2},
                      Damage{"SimpFX2x", 100, 22, 0x00, Outcome::kNoSound, 0},
                      Damage{"SimpFX2x", 100, 32, 0xFF, Outcome::kCompositionSkipped, 0},
                      Damage{"SimpFX1x", 100, 8, 0xFF, Outcome::kTrackSkipped, 2},
                      Damage{"SimpFX1x", 100, 95, 0xFF, Outcome::kTrackSkipped, 2},
                      Damage{"SimpFX1x", 100, 7, 0x00, Outcome::kCompositionSkipped, 0},
                      Damage{"SimpFX1x", 100, 90, 0xFF, Outcome::kCompositionSkipped, 0}),
    [](const auto& info) { return std::string(info.param.sample) + "_" + std::to_string(info.index); });

}  // namespace
