/*
 * Reads a converted AIFF file two ways, by its raw bytes and through sox, and holds both against
 * the samples the fixture generator yields. All three are first brought to one form, interleaved
 * little-endian samples in whole bytes, so that a plain byte comparison serves them and can name
 * the first frame that differs.
 */
#include "FixtureAiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "support/CommandOutput.h"

namespace {

std::uint32_t Be(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The samples of an AIFF file as sox decodes them: little-endian, `width` bytes each.
std::vector<std::uint8_t> SoxSamples(const std::string& path, std::int32_t width) {
  const std::string out = CommandOutput("sox -V1 '" + path + "' -t raw -e signed-integer -b " +
                                        std::to_string(width * 8) + " -L - 2>/dev/null");
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

// What the converted file of a media must hold: its signed samples, left-justified in whole
// bytes, little-endian (as sox hands them out).
std::vector<std::uint8_t> Expected(const FixtureMedia& m, std::int64_t frames) {
  const std::int32_t width = (m.bits + 7) / 8;
  std::vector<std::uint8_t> out;
  for (std::int64_t f = 0; f < frames; ++f)
    for (std::int32_t c = 0; c < m.channels; ++c) {
      // Shifted as unsigned, so negative samples are well defined. A 12-bit 0x123 takes two bytes
      // and becomes 0x1230, pushed as 30 12.
      const auto v = static_cast<std::uint32_t>(FixtureSample(m, c, f)) << (width * 8 - m.bits);
      for (std::int32_t b = 0; b < width; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
  return out;
}

// The first frame at which two sample streams differ, or -1.
std::int64_t FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                             std::size_t frameBytes) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<std::int64_t>(i / frameBytes);
  // When one stream is a prefix of the other, they differ at the frame where the shorter one ends.
  return a.size() == b.size() ? -1 : static_cast<std::int64_t>(n / frameBytes);
}

}  // namespace

Aiff ReadAiff(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Aiff a;
  if (b.size() < 86 || std::string(b.begin(), b.begin() + 4) != "FORM") return a;
  // Fields are taken at fixed offsets, so this reads one chunk layout only.
  a.channels = Be(&b[32], 2);
  a.frames = Be(&b[34], 4);
  a.bits = Be(&b[38], 2);
  // The rate is an 80-bit extended float: 40 0E BB 80 gives exponent 15 and mantissa word
  // 0xBB800000, and scaling by 2^(15-31) yields 48000.
  const int exponent = static_cast<int>(Be(&b[40], 2) & 0x7FFF) - 16383;
  a.rate = std::ldexp(static_cast<double>(Be(&b[42], 4)), exponent - 31);
  // The chunk size also counts the 8 bytes of offset and block size ahead of the samples.
  const std::uint32_t soundBytes = Be(&b[74], 4) - 8;
  if (86 + std::size_t{soundBytes} > b.size()) return a;
  a.data.assign(b.begin() + 86, b.begin() + 86 + soundBytes);
  // Set last, so the early returns above leave ok false.
  a.ok = Be(&b[4], 4) == b.size() - 8;
  return a;
}

void ExpectAiffHolds(const std::string& path, const FixtureMedia& m, std::int64_t frames) {
  const Aiff a = ReadAiff(path);
  // A failure here leaves this helper, not the test that called it.
  ASSERT_TRUE(a.ok) << path;
  EXPECT_EQ(a.channels, static_cast<std::uint32_t>(m.channels));
  EXPECT_EQ(a.bits, static_cast<std::uint32_t>(m.bits));
  EXPECT_EQ(a.frames, static_cast<std::uint32_t>(frames));
  const std::int32_t width = (m.bits + 7) / 8;
  const std::vector<std::uint8_t> want = Expected(m, frames);
  std::vector<std::uint8_t> stored = a.data;
  for (std::size_t i = 0; i + width <= stored.size(); i += static_cast<std::size_t>(width))
    std::reverse(stored.begin() + static_cast<std::ptrdiff_t>(i), stored.begin() + static_cast<std::ptrdiff_t>(i) + width);
  const std::size_t frameBytes = static_cast<std::size_t>(width * m.channels);
  EXPECT_EQ(FirstDifference(stored, want, frameBytes), -1) << "stored samples";
  if (SoxAvailable()) {
    EXPECT_EQ(FirstDifference(SoxSamples(path, width), want, frameBytes), -1) << "sox";
  }
}
