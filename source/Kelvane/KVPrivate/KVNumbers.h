// Number conversions of the in-house destination. Lengths, positions and rates come from an OMF
// file, so every conversion is defined for any input: NaN, infinities and out-of-range values
// saturate instead of reaching the undefined conversions of the language, and 32-bit results
// wrap as the 32-bit fields that receive them do.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kvnum {

// x truncated toward zero; NaN gives 0, values beyond the range give its nearest end.
template <class Int>
Int TruncateSaturating(double x) {
  if (std::isnan(x)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
  // 2^(bits) as a double: the first value above the range, exactly representable.
  constexpr double kHigh = -2.0 * kLow;
  if (x <= kLow) return std::numeric_limits<Int>::min();
  if (x >= kHigh) return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// A length in samples in units of 16, rounded up.
inline std::int32_t Length16(double samples) { return TruncateSaturating<std::int32_t>((samples + 15.0) * 0.0625); }

inline std::int32_t Add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Sub32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// n x 100 / d in 32-bit signed arithmetic (the product wraps); d must not be 0.
inline std::int32_t Hundredths32(std::uint32_t n, std::uint32_t d) {
  auto scaled = static_cast<std::int32_t>(n * 100u);
  auto divisor = static_cast<std::int32_t>(d);
  if (divisor == -1) return Sub32(0, scaled);  // INT32_MIN / -1 would trap
  return scaled / divisor;
}

}  // namespace kvnum
