#include <gtest/gtest.h>

#include "Kelvane/KvOMfI/ClipTiming.h"

namespace {

HostClipTiming Clip(std::int64_t start, std::int64_t inPoint, std::int64_t duration, std::int64_t fadeIn,
                    std::int64_t fadeOut, std::int64_t fadeInStart = 0) {
  HostClipTiming c;
  c.start = start;
  c.inPoint = inPoint;
  c.duration = duration;
  c.fadeInStart = fadeIn ? fadeInStart : 0;
  c.fadeInEnd = fadeIn ? fadeInStart + fadeIn : 0;
  c.fadeOutStart = duration - fadeOut;
  return c;
}

// What the writer lays for a host clip after the driver encoded it: for an ordinary clip the
// host's start, length, source start and fade-in come back unchanged.
TEST(ClipTiming, EncodeThenDecode) {
  struct Case {
    const char* what;
    HostClipTiming clip;
    std::uint32_t runningEnd;
    WriterClipTiming laid;  // cutIn, start, fadeIn, length, sourceStart
    std::uint32_t advance;
  } cases[] = {
      {"no fades", Clip(1000, 500, 2000, 0, 0), 0, {1000, 1000, 0, 2000, 500}, 2000},
      {"both fades", Clip(1000, 500, 2000, 300, 400), 0, {1300, 1000, 300, 2000, 500}, 1700},
      {"odd fades: halves cut down", Clip(1000, 500, 2000, 301, 401), 0, {1301, 1000, 301, 2000, 500}, 1699},
      {"one-sample fades: zero halves", Clip(1000, 500, 2000, 1, 1), 0, {1001, 1000, 1, 2000, 500}, 1999},
      {"fade-out only", Clip(0, 0, 480, 0, 480), 0, {0, 0, 0, 480, 0}, 480},
      {"joins a clip ending one sample later", Clip(1000, 500, 2000, 300, 0), 1301, {1301, 1001, 300, 2000, 500}, 1700},
      {"ends where the last clip ends", Clip(1000, 500, 2000, 300, 0), 1300, {1300, 1000, 300, 2000, 500}, 1700},
      // Fades that overlap inside the clip are laid at their full lengths.
      {"body shorter than its fades", Clip(1000, 500, 100, 80, 80), 0, {1080, 1000, 80, 160, 500}, 80},
      // A fade-in starting on the clip's second sample ends the clip one sample early.
      {"fade-in from sample 1", Clip(1000, 500, 2000, 100, 0, 1), 0, {1100, 1000, 100, 1999, 500}, 1899},
      {"source start -1", Clip(1000, -1, 2000, 0, 0), 0, {1001, 1001, 0, 1999, 1}, 2000},
      {"source start -2", Clip(1000, -2, 2000, 0, 0), 0, {1002, 1002, 0, 1998, 0}, 2000},
      // Positions beyond the signed 32-bit range, as a long session places them.
      {"faded clip across 2^31", Clip(2147483600, 500, 2000, 300, 400), 2147483750,
       {2147483900u, 2147483600u, 300, 2000, 500}, 1700},
      {"clip joining at 2^31", Clip(2147483647, 0, 100, 0, 0), 2147483648u, {2147483648u, 2147483648u, 0, 100, 0}, 100},
      {"clip ending at 2^32 - 1", Clip(4294967195, 0, 100, 20, 20), 0, {4294967215u, 4294967195u, 20, 100, 0}, 80},
      {"fades of 2^31 samples", Clip(0, 0, 4294967295, 2147483648, 2147483647), 0,
       {2147483648u, 0, 2147483648u, 4294967295u, 0}, 2147483647},
  };
  for (const Case& c : cases) {
    eventRecord rec;
    const ClipTimingNotes notes = EncodeClipTiming(c.clip, c.runningEnd, rec);
    const WriterClipTiming laid = DecodeClipTiming(rec);
    EXPECT_EQ(laid.cutIn, c.laid.cutIn) << c.what;
    EXPECT_EQ(laid.start, c.laid.start) << c.what;
    EXPECT_EQ(laid.fadeIn, c.laid.fadeIn) << c.what;
    EXPECT_EQ(laid.length, c.laid.length) << c.what;
    EXPECT_EQ(laid.sourceStart, c.laid.sourceStart) << c.what;
    EXPECT_EQ(notes.advance, c.advance) << c.what;
    EXPECT_FALSE(notes.cutFadeIn) << c.what;
  }
}

TEST(ClipTiming, FadeInBeforeTheSourceIsCutToItsBody) {
  eventRecord rec;
  const ClipTimingNotes notes = EncodeClipTiming(Clip(1000, -10, 2000, 300, 0), 0, rec);
  EXPECT_TRUE(notes.cutFadeIn);
  EXPECT_EQ(notes.eventStart, 1000u);
  EXPECT_EQ(notes.sourceStart, -10);
  EXPECT_EQ(rec.nRampUpLength, 150);
  const WriterClipTiming laid = DecodeClipTiming(rec);
  EXPECT_EQ(laid.start, 1300u);
  EXPECT_EQ(laid.fadeIn, 150u);
}

TEST(ClipTiming, EventFieldsOfAFadedClip) {
  eventRecord rec;
  EncodeClipTiming(Clip(1000, 500, 2000, 300, 400), 0, rec);
  EXPECT_EQ(rec.nEditPoint, 1150);  // the middle of the fade-in
  EXPECT_EQ(rec.nLength, 1650);     // between the fades' middles
  EXPECT_EQ(rec.nDatasetOffset, 650);
  EXPECT_EQ(rec.nRampUpHalfLength, 150);
  EXPECT_EQ(rec.nRampDownHalfLength, 200);
}

}  // namespace
