// Copies of sample files with chosen values changed, for cases the samples do not hold: other
// constant levels of the track-level pan and gain effects, damaged ones, and a mixdown.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "BentoTestSupport.h"
#include "ImportFixture.h"
#include "bento/Container.h"

namespace {

// SimpFX2x with every 8-byte constant 1/3 replaced by `bytes` (of any size).
std::string SimpleEffectsWithConstant(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  auto from = bento::Container::OpenFile(SampleFile("SimpFX2x.omf"), nullptr);
  if (!from) return {};
  const std::string path = dir.File("constants.omf");
  std::string error;
  const std::vector<std::uint8_t> third = {1, 0, 0, 0, 3, 0, 0, 0};
  bool ok = CopyContainer(*from, path, &error,
                          [&](bento::ObjectId, const std::string& p, std::string&, std::vector<std::uint8_t>& b) {
                            if (p == "OMFI:CVAL:Value" && b == third) b = bytes;
                            return true;
                          });
  return ok ? path : std::string();
}

TEST(EditedSamples, TrackPanAndGainTakeTheConstantOfTheirEffects) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  struct Case {
    std::vector<std::uint8_t> value;
    std::int32_t level;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 4, 0, 0, 0}, 134217728},   // 1/4
      {{0, 0, 0, 0x10}, 268435456},            // 2^28 over 2^29, 4 bytes
      {{3, 0, 0, 0, 2, 0, 0, 0}, 805306368},   // 3/2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TempDir dir;
    const std::string path = SimpleEffectsWithConstant(dir, c.value);
    ASSERT_FALSE(path.empty());
    ImportOptions options;
    options.fakeMedia = true;
    ImportRun run(path, options);
    ASSERT_EQ(run.result.compositions.size(), 1u);
    const ImportedTrack& t = run.result.compositions[0].at(0);
    EXPECT_EQ(t.panNum, c.level);
    EXPECT_EQ(t.gainNum, c.level);
    EXPECT_EQ(t.events.size(), 7u);
  }
}

// A constant with a zero denominator, or of a size that means nothing, changes no setting.
TEST(EditedSamples, DamagedTrackLevelsLeaveTheDefaults) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  for (const std::vector<std::uint8_t>& value :
       {std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}, std::vector<std::uint8_t>{1, 0}}) {
    TempDir dir;
    const std::string path = SimpleEffectsWithConstant(dir, value);
    ASSERT_FALSE(path.empty());
    ImportOptions options;
    options.fakeMedia = true;
    ImportRun run(path, options);
    ASSERT_EQ(run.result.compositions.size(), 1u);
    const ImportedTrack& t = run.result.compositions[0].at(0);
    EXPECT_EQ(t.panNum, 268435456);
    EXPECT_EQ(t.gainNum, 536870912);
    EXPECT_EQ(t.events.size(), 7u);
  }
}

// The gain effect turned into a mixdown of its two slots: each input that plays gives an event.
TEST(EditedSamples, AMixdownMakesOneEventPerPlayingInput) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  auto from = bento::Container::OpenFile(SampleFile("SimpFX2x.omf"), nullptr);
  ASSERT_TRUE(from);
  TempDir dir;
  const std::string path = dir.File("mixdown.omf");
  std::string error;
  const std::string gainID = "omfi:effect:MonoAudioGain";
  const std::string mixID = "omfi:effect:MonoAudioMixdown";
  ASSERT_TRUE(CopyContainer(*from, path, &error,
                            [&](bento::ObjectId, const std::string& p, std::string&, std::vector<std::uint8_t>& b) {
                              std::string text(b.begin(), b.end());
                              if (p == "OMFI:EDEF:EffectID" && text.compare(0, gainID.size(), gainID) == 0)
                                b.assign(mixID.begin(), mixID.end()), b.push_back(0);
                              if (p == "OMFI:ESLT:ArgID" && b.size() == 4) {
                                std::int32_t v;
                                std::memcpy(&v, b.data(), 4);
                                v = v == -1 ? 1 : v + 1;
                                std::memcpy(b.data(), &v, 4);
                              }
                              return true;
                            }))
      << error;
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(path, options);
  ASSERT_EQ(run.result.compositions.size(), 1u);
  const std::string log = run.LogText();
  EXPECT_NE(log.find("2 Source Clip(s) in Effect"), std::string::npos);
  // The clip input plays; the constant does not. The other effects lost their input slot.
  const ImportedTrack& t = run.result.compositions[0].at(0);
  EXPECT_EQ(t.events.size(), 5u);
}

// A copy of a sample with the values of one property changed (or, for an empty result, left out).
std::string EditedSample(const TempDir& dir, const char* sample, const std::string& property,
                         const std::function<std::string(const std::string&)>& change) {
  auto from = bento::Container::OpenFile(SampleFile(std::string(sample) + ".omf"), nullptr);
  if (!from) return {};
  const std::string path = dir.File("edited.omf");
  std::string error;
  bool ok = CopyContainer(*from, path, &error,
                          [&](bento::ObjectId, const std::string& p, std::string&, std::vector<std::uint8_t>& b) {
                            if (p != property) return true;
                            std::string text(b.begin(), b.end());
                            text = text.substr(0, text.find('\0'));
                            const std::string changed = change(text);
                            if (changed.empty()) return false;
                            b.assign(changed.begin(), changed.end());
                            b.push_back(0);
                            return true;
                          });
  return ok ? path : std::string();
}

TEST(EditedSamples, UnnamedCompositionsAreNumberedOnlyWhenThereAreSeveral) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  auto unnamed = [](const std::string& name) { return name == "Simple Composition" || name == "Lisa Mob" ? "" : name; };
  TempDir dir;
  ImportRun several(EditedSample(dir, "DupMob2x", "OMFI:MOBJ:Name", unnamed));
  EXPECT_EQ(several.result.compositionNames, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  TempDir other;
  ImportRun single(EditedSample(other, "Complx2x", "OMFI:MOBJ:Name", unnamed));
  // The empty name reaches the destination, which has its own word for it.
  EXPECT_EQ(single.result.compositionNames, (std::vector<std::string>{"Unnamed"}));
}

TEST(EditedSamples, TrackNamesAreCleanedAndMadeUnique) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  TempDir dir;
  ImportRun run(EditedSample(dir, "Complx2x", "OMFI:TRKD:TrackName", [](const std::string& name) {
    return name == "ATrack2" || name == "ATrack3" ? std::string(" Dialog: A ") : name;
  }));
  ASSERT_EQ(run.result.compositions.size(), 1u);
  const auto& tracks = run.result.compositions[0];
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].name, "xDialog_ Ax");
  EXPECT_EQ(tracks[1].name, "xDialog_ Ax_00");
}

// The picture track of MkComp2x read as sound (the data kinds renamed): a filler, two clips
// across a transition whose effect is unknown, an unknown effect, a nested scope whose last slot
// is a clip, a selector and a filler; the same track again with lengths above 2^32.
TEST(EditedSamples, NestedScopesSelectorsAndUnknownEffects) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  TempDir dir;
  const std::string path = EditedSample(dir, "MkComp2x", "OMFI:DDEF:DataKindID", [](const std::string& kind) {
    if (kind == "omfi:data:Sound") return std::string("omfi:data:Sxund");
    if (kind == "omfi:data:Picture") return std::string("omfi:data:Sound");
    return kind;
  });
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(path, options);
  ASSERT_EQ(run.result.compositions.size(), 2u);
  ASSERT_EQ(run.result.compositions[0].size(), 1u);
  const ImportedTrack& t = run.result.compositions[0][0];
  EXPECT_EQ(t.name, "VTrack");
  struct Expected {
    std::int64_t start, offset, fadeIn, fadeOut, length;
  };
  // Listing (Lisa Mob): clip @10 len 15 from 5 into a 10-unit transition, clip len 15 from 5 out
  // of it, the effect @30 (no event), nested scope @40 len 10 from 5, selector @50 len 10 from 5.
  const Expected expected[] = {{10, 5, 0, 10, 15}, {15, 5, 10, 0, 15}, {40, 5, 0, 0, 10}, {50, 5, 0, 0, 10}};
  ASSERT_EQ(t.events.size(), std::size(expected));
  auto at2997 = [](std::int64_t units) { return static_cast<std::int32_t>(units * 100 * 44100 / 2997); };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Expected& x = expected[i];
    EXPECT_EQ(t.events[i].editPoint, at2997(x.start) + at2997(x.fadeIn));
    EXPECT_EQ(t.events[i].length, at2997(x.length) - at2997(x.fadeIn) - at2997(x.fadeOut));
    EXPECT_EQ(t.events[i].datasetOffset, at2997(x.offset) + at2997(x.fadeIn));
  }
  EXPECT_EQ(run.result.compositions[1].at(0).events.size(), 4u);
  const std::string log = run.LogText();
  EXPECT_NE(log.find("Unprocessed Effect: omfi:effect:LisaDissolve"), std::string::npos);
  EXPECT_NE(log.find("SCOPE  - length 10"), std::string::npos);
  EXPECT_NE(log.find("SourceClip @4294967306 for 8589934607 until 12884901913"), std::string::npos);
}

// CompIter's picture tracks read as sound: effects within effects and within a transition, and
// a track whose segment is a nested scope rather than a sequence, which is passed over.
TEST(EditedSamples, EffectsWithinEffectsAndATrackThatIsNoSequence) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  TempDir dir;
  const std::string path = EditedSample(dir, "CompIter", "OMFI:DDEF:DataKindID", [](const std::string& kind) {
    return kind == "omfi:data:Picture" ? std::string("omfi:data:Sound") : kind;
  });
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(path, options);
  ASSERT_EQ(run.result.compositions.size(), 3u);
  EXPECT_TRUE(run.result.compositions[0].empty());  // NestedScopeTest: its track is a nested scope
  EXPECT_NE(run.LogText().find("OMF Track VTrack is not a Sequence"), std::string::npos);
  // An effect of no known kind around another: no event.
  ASSERT_EQ(run.result.compositions[1].size(), 1u);
  EXPECT_TRUE(run.result.compositions[1][0].events.empty());
  // A clip into a transition, then an unknown effect: one event fading out over the transition.
  ASSERT_EQ(run.result.compositions[2].size(), 1u);
  const auto& events = run.result.compositions[2][0].events;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].editPoint, 0);
  EXPECT_EQ(events[0].rampDown, 10 * 4410000 / 2997);
  EXPECT_EQ(events[0].length, 20 * 4410000 / 2997 - 10 * 4410000 / 2997);
}

}  // namespace
