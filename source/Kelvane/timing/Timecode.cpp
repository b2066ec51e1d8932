/*
 * Turns frame counts into timecode digits and text, and frame rates into whole frames per second.
 * TimecodeText prepares a template with its separators, has FramesToTimecode split the count and
 * FormatTimecodeDigits overwrite only the digits.
 */
#include "Kelvane/timing/Timecode.h"

#include <cmath>
#include <cstring>

void FramesToTimecode(std::uint32_t frames, std::int16_t fps, std::int16_t drop, std::uint16_t out[4]) {
  std::int32_t f = static_cast<std::int32_t>(frames);
  if (drop == 0) {
    if (fps == 0) return;
    std::int32_t s = f / fps;
    std::int32_t fr = f - s * fps;
    std::int32_t m = s / 60;
    std::int32_t sec = s - 60 * m;
    std::int32_t h = m / 60;
    std::int32_t min = m - 60 * h;
    out[0] = static_cast<std::uint16_t>(h);
    out[1] = static_cast<std::uint16_t>(min);
    out[2] = static_cast<std::uint16_t>(sec);
    out[3] = static_cast<std::uint16_t>(fr);
    return;
  }
  // Ten drop-frame minutes hold 17982 frames: 1800 in the first and 1798 in each of the other
  // nine. The fps argument plays no part in this branch.
  std::int32_t blocks = f / 17982;
  std::int32_t hours = blocks / 6;
  std::int32_t minutes = (blocks % 6) * 10;
  std::int32_t r = f - 17982 * blocks;
  // Puts back the two labels skipped at the start of each minute but the first of a block, so that
  // plain division by 30 works below. Frame 1800 becomes 1802, which reads 00:01:00:02.
  if (r >= 1800) r = r + 2 * ((r - 1800) / 1798) + 2;
  std::int32_t s = r / 30;
  std::int32_t fr = r - 30 * s;
  minutes += s / 60;
  out[0] = static_cast<std::uint16_t>(hours);
  out[1] = static_cast<std::uint16_t>(minutes);
  out[2] = static_cast<std::uint16_t>(s % 60);
  out[3] = static_cast<std::uint16_t>(fr);
}

void FormatTimecodeDigits(const std::uint16_t tc[4], char* text) {
  static const int kPositions[4] = {0, 3, 6, 9};
  for (int i = 0; i < 4; ++i) {
    // Only the last two decimal digits are kept, so 100 hours print as 00.
    text[kPositions[i]] = static_cast<char>('0' + tc[i] / 10 % 10);
    text[kPositions[i] + 1] = static_cast<char>('0' + tc[i] % 10);
  }
}

std::int16_t GetNominalFps(std::int32_t numerator, std::int32_t denominator) {
  double value = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
  // Rounding up comes first so that fractional rates such as 24000/1001 match a whole one exactly.
  float whole = static_cast<float>(std::ceil(value));
  if (whole == 30.0f || whole == 60.0f || whole == 15.0f) return 30;
  if (whole == 25.0f || whole == 50.0f) return 25;
  if (whole == 24.0f) return 24;
  return 0;
}

std::int32_t EditRateToTimecodeFps(Rational rate) {
  double value = rate.denominator == 0 ? 0.0 : static_cast<double>(rate.numerator) / rate.denominator;
  double rounded = std::ceil(value);
  if (rounded == 30.0) return 30;
  if (rounded == 25.0) return 25;
  if (rounded == 24.0) return 24;
  return 0;
}

namespace timing {

std::string TimecodeText(std::int64_t frames, std::int16_t fps, bool drop) {
  char text[12];
  std::strcpy(text, drop ? "00;00;00;00" : "00:00:00:00");
  // The zeros are what gets printed when FramesToTimecode returns early for an fps of 0.
  std::uint16_t tc[4] = {0, 0, 0, 0};
  FramesToTimecode(static_cast<std::uint32_t>(frames), fps, drop ? 1 : 0, tc);
  FormatTimecodeDigits(tc, text);
  return text;
}

}  // namespace timing
