#include <gtest/gtest.h>

#include "Kelvane/timing/Rates.h"

namespace {

const Rational kFps25{2500, 100};
const Rational kNtsc{30000, 1001};
const Rational kRate48k{48000, 1};
const RationalU32 kRate48kU{48000, 1};

TEST(ConvertLength, RoundsAsPeersDo) {
  struct Case {
    std::uint32_t samples;
    std::int32_t minimumTwo;
    std::int64_t units;
  } cases[] = {
      {1600, 0, 1},     // 0.833: fraction above 0.499 rounds up
      {80, 0, 0},       // 0.0417
      {240, 0, 1},      // 0.125: below one unit but more than a tenth of it
      {2880, 0, 2},     // 1.5
      {2500, 0, 1},     // 1.302
      {1920, 1, 2},     // one unit, held at two
      {0, 1, 2},
      {144000, 1, 75},
      {480000, 0, 250},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertLength(kFps25, kRate48k, c.minimumTwo, c.samples), c.units) << c.samples;
  EXPECT_EQ(ConvertLength(kFps25, Rational{0, 1}, 0, 100), 0);
  EXPECT_EQ(ConvertLength(kFps25, Rational{0, 1}, 1, 100), 2);
}

TEST(SamplesToFrames, RoundsUpWithoutOverflow) {
  struct Case {
    std::int64_t samples;
    std::int32_t sampleRate, editRate100;
    std::int64_t frames;
  } cases[] = {
      {48000, 48000, 4800000, 48000},   // equal rates pass through
      {48000, 48000, 2500, 25},
      {1, 48000, 2500, 1},              // any rest is one more frame
      {1921, 48000, 2500, 2},
      {48000, 48000, 2997, 30},         // 29.97
      {480000000000001, 48000, 2997, 299700000001},  // a product beyond 64 bits if taken whole
      {100, 0, 2500, 0},                // no sample rate: no frames rather than a division by zero
  };
  for (const Case& c : cases)
    EXPECT_EQ(timing::SamplesToFrames(c.samples, c.sampleRate, c.editRate100), c.frames) << c.samples;
}

TEST(EditUnitSamples, EachRuleKeepsItsRounding) {
  EXPECT_EQ(timing::SamplesPerEditUnit(kFps25, kRate48k), 1920);
  EXPECT_EQ(timing::SamplesPerEditUnit(kNtsc, kRate48k), 1601);  // 1601.6 rounded down
  EXPECT_EQ(timing::EditUnitsToSamplesCeiling(1, kNtsc, kRate48kU), 1602);
  EXPECT_EQ(timing::EditUnitsToSamplesCeiling(25, kFps25, kRate48kU), 48000);

  EXPECT_EQ(timing::SamplesToEditUnits(48000, {30, 1}, kRate48kU), 30);
  EXPECT_EQ(timing::SamplesToEditUnits(800, {30, 1}, kRate48kU), 1);   // 0.5 of a unit
  EXPECT_EQ(timing::SamplesToEditUnits(1000, {30, 1}, kRate48kU), 1);  // 0.625, under one unit
  EXPECT_EQ(timing::SamplesToEditUnits(100, {30, 1}, kRate48kU), 0);   // 0.0625, under a tenth
  EXPECT_EQ(timing::SamplesToEditUnits(100, {30, 0}, kRate48kU), 0);
  EXPECT_EQ(timing::SamplesToEditUnits(100, {30, 1}, {0, 1}), 0);

  struct Case {
    std::int64_t x;
    Rational edit;
    RationalU32 rate;
    std::int64_t samples;
  };
  for (const Case& c : {Case{100, {48000, 1}, kRate48kU, 100}, Case{1, {2997, 100}, {44100, 1}, 1472},
                        Case{30, {30, 1}, kRate48kU, 48000}, Case{5, {0, 1}, kRate48kU, 0}})
    EXPECT_EQ(timing::ConvertToSamples(c.x, c.edit, c.rate), c.samples) << c.x;
}

TEST(ConvertPositionFloor, TruncatesAndWrapsAsTheFieldDoes) {
  struct Case {
    std::int64_t p;
    std::uint32_t n, d, rate;
    std::int32_t samples;
  } cases[] = {
      {12345, 48000, 1, 48000, 12345},
      {3, 25, 1, 48000, 5760},
      {-3, 25, 1, 48000, -5760},
      {30, 30000, 1001, 48000, 48048},
      {3, 25, 0, 48000, 0},
      {3, 0, 1, 48000, 0},
      {4294967301, 48000, 1, 48000, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(timing::ConvertPositionFloor(c.p, c.n, c.d, c.rate), c.samples) << c.p;
}

// A referenced file's rate and a described stream's rate part where the denominator is not positive.
TEST(WholeRate, TwoRulesSideBySide) {
  struct Case {
    Rational rate;
    std::uint32_t file, stream;
  } cases[] = {
      {{48000, 1}, 48000, 48000},
      {{96000, 2}, 48000, 48000},
      {{440559, 10}, 44056, 44056},
      {{44100, 0}, 0, 44100},
      {{48000, -1}, static_cast<std::uint32_t>(-48000), 48000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timing::WholeRate(c.rate), c.file) << c.rate.numerator << "/" << c.rate.denominator;
    EXPECT_EQ(timing::WholeRateOfStream(c.rate), c.stream) << c.rate.numerator << "/" << c.rate.denominator;
  }
}

}  // namespace
