/*
 * Checks three small conversions of the OMF writer against tables of fixed results: gains to
 * rationals, compiler dates to build stamps, and media IDs to text and back. Each test stands
 * alone and touches no file.
 */
#include <gtest/gtest.h>

#include "Kelvane/omfformat/write/OMFExportState.h"

namespace {

TEST(WriterRates, GainRationals) {
  const std::int32_t unity = 1 << 29;
  struct Case {
    double gain;
    std::int32_t numerator, denominator;
  } cases[] = {
      {1.0, unity, unity},
      {0.25, unity / 4, unity},
      {0.5, unity / 2, unity},
      {2.5, 0x3FF00000, unity},    // held below 2
      {3.999, 0x3FF00000, unity},
      {1.998046875, 1072668096, unity},  // cut to four decimals first
      {0.7071, static_cast<std::int32_t>(7070.0f * 536870912.0f / 10000.0f), unity},
      {29.97, 2997, 100},
      {0.0, 0, unity},
  };
  // The gain 1.998046875 is exactly 0x3FF00000 over 2^29, yet a lower numerator is expected, since
  // the cut to 1.9980 comes before the scaling.
  for (const Case& c : cases) {
    const Rational r = GainToRational(c.gain);
    EXPECT_EQ(r.numerator, c.numerator) << c.gain;
    EXPECT_EQ(r.denominator, c.denominator) << c.gain;
  }
}

TEST(WriterRates, BuildStampOfCompilerDates) {
  // Year and month go in unpadded and the day with two digits, so 2019, 3 and 7 give 19307.
  EXPECT_EQ(BuildStamp("Mar  7 2019"), "   19307");
  EXPECT_EQ(BuildStamp("Dec 26 2026"), "   261226");
  EXPECT_EQ(BuildStamp("Jan  1 2000"), "   0101");
}

TEST(WriterRates, MediaMapTextsReadStrictly) {
  const UID big{551, 0xFFFFFFF0u, 2147483648u};
  UID id{0, 0, 0};
  ASSERT_TRUE(ParseMediaMapText(MediaMapText(big), &id));
  EXPECT_EQ(id.prefix, 551);
  EXPECT_EQ(id.major, 0xFFFFFFF0u);  // beyond what a signed reading keeps
  EXPECT_EQ(id.minor, 2147483648u);
  ASSERT_TRUE(ParseMediaMapText("-5-0-7", &id));
  EXPECT_EQ(id.prefix, -5);
  for (const char* bad : {"", "551", "551-1", "551-1-", "551--1-2", "551-1-2-3", "551-1-2x", "x-1-2", "551-4294967296-1",
                          "551-+1-2", "551- 1-2", "99999999999-1-2"})
    EXPECT_FALSE(ParseMediaMapText(bad, &id)) << bad;
}

}  // namespace
