#include <gtest/gtest.h>

#include <array>

#include "Kelvane/timing/Timecode.h"

namespace {

using Timecode = std::array<std::uint16_t, 4>;

Timecode Frames(std::uint32_t frames, std::int16_t fps, std::int16_t drop) {
  Timecode tc{7, 7, 7, 7};
  FramesToTimecode(frames, fps, drop, tc.data());
  return tc;
}

TEST(FramesToTimecode, Table) {
  struct Case {
    std::uint32_t frames;
    std::int16_t fps, drop;
    Timecode expected;
  } cases[] = {
      {0, 30, 0, {0, 0, 0, 0}},
      {107892, 30, 0, {0, 59, 56, 12}},
      {107892, 30, 1, {1, 0, 0, 0}},
      {1799, 30, 1, {0, 0, 59, 29}},
      {1800, 30, 1, {0, 1, 0, 2}},
      {17982, 30, 1, {0, 10, 0, 0}},
      {90u * 3600u * 25u, 25, 0, {90, 0, 0, 0}},  // hours are not reduced modulo 24
      {1000, 0, 0, {7, 7, 7, 7}},                 // fps 0 leaves the values alone
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frames(c.frames, c.fps, c.drop), c.expected) << c.frames << " frames at " << c.fps << " drop " << c.drop;
  }
}

TEST(FormatTimecodeDigits, KeepsTheTemplatesSeparators) {
  std::uint16_t tc[4] = {1, 2, 3, 29};
  char nonDrop[] = "00:00:00:00";
  char drop[] = "00;00;00;00";
  FormatTimecodeDigits(tc, nonDrop);
  FormatTimecodeDigits(tc, drop);
  EXPECT_STREQ(nonDrop, "01:02:03:29");
  EXPECT_STREQ(drop, "01;02;03;29");
}

TEST(TimecodeText, Table) {
  struct Case {
    std::int64_t frames;
    std::int16_t fps;
    bool drop;
    const char* text;
  } cases[] = {
      {75, 30, false, "00:00:02:15"},
      {1800, 30, true, "00;01;00;02"},
      {1800, 0, true, "00;01;00;02"},   // drop frame counts 30 whatever the rate said
      {100, 0, false, "00:00:00:00"},   // no frame rate: the empty timecode
      {90000, 25, false, "01:00:00:00"},
      {4294967296 + 24, 24, false, "00:00:01:00"},  // the frames count modulo 2^32
  };
  for (const Case& c : cases) EXPECT_EQ(timing::TimecodeText(c.frames, c.fps, c.drop), c.text) << c.frames;
}

// The export names a rate by its nominal frames per second, the import by the stricter rule;
// 60, 50 and 15 are where they part, and written files and read listings each rely on their own.
TEST(FramesPerSecondRules, SideBySide) {
  struct Case {
    std::int32_t num, den;
    std::int16_t nominal;
    std::int32_t timecode;
  } cases[] = {
      {30000, 1001, 30, 30}, {2997, 100, 30, 30}, {3000, 100, 30, 30}, {24000, 1001, 24, 24}, {2398, 100, 24, 24},
      {2400, 100, 24, 24},   {2500, 100, 25, 25}, {25, 1, 25, 25},     {5000, 100, 25, 0},     {50, 1, 25, 0},
      {60000, 1001, 30, 0},  {6000, 100, 30, 0},  {60, 1, 30, 0},      {1500, 100, 30, 0},     {1000, 100, 0, 0},
      {48000, 1, 0, 0},      {2500, 0, 0, 0},     {30, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetNominalFps(c.num, c.den), c.nominal) << c.num << "/" << c.den;
    EXPECT_EQ(EditRateToTimecodeFps(Rational{c.num, c.den}), c.timecode) << c.num << "/" << c.den;
  }
}

}  // namespace
