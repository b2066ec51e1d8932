/*
 * Converts counts between edit units, frames and samples, and reduces rational rates to whole
 * ones, with no state kept between calls. Two functions leave the arithmetic to the toolkit; the
 * others scale in floating point or in wide integers and round by their own rule. They are not
 * interchangeable: at 48000, one unit of 30000/1001 is 1601 samples through ConvertPositionFloor
 * but 1602 through ConvertToSamples.
 */
#include "Kelvane/timing/Rates.h"

#include <cmath>

#include "omfi/OMToolkit.h"

std::int64_t ConvertLength(Rational rateA, Rational rateB, std::int32_t bMinimumTwo, std::uint32_t length) {
  const float x = static_cast<float>(rateA.numerator) * static_cast<float>(length) * static_cast<float>(rateB.denominator);
  const float y = static_cast<float>(rateB.numerator) * static_cast<float>(rateA.denominator);
  if (y == 0.0f) return bMinimumTwo ? 2 : 0;
  const float q = x / y;
  // The fraction alone picks the rounding: 801 samples at 48000 are 0.5006 of a unit at 30, above
  // 0.499, and become 1.
  const float f = std::fmod(x, y) / y;
  std::int64_t result = static_cast<std::int64_t>(static_cast<double>(f) > 0.499 ? std::ceil(q) : std::floor(q));
  // Keeps a short length from vanishing: 240 samples at 48000 are 0.15 of a unit at 30, which
  // floor has just made 0.
  if (q < 1.0f && f > 0.1f) result = 1;
  if (q < 2.0f && bMinimumTwo) result = 2;
  return result;
}

namespace timing {

namespace {

double RateValue(std::int64_t numerator, std::int64_t denominator) {
  return denominator == 0 ? 0.0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace

std::int64_t SamplesToFrames(std::int64_t samples, std::int32_t sampleRate, std::int32_t editRate100) {
  if (sampleRate == editRate100 / 100) return samples;
  const std::int64_t denominator = std::int64_t{sampleRate} * 100;
  if (denominator == 0) return 0;
  // One block of `denominator` samples lasts 100 seconds and holds exactly editRate100 frames, so
  // only the rest needs rounding. At 48000 and 2500, 48001 samples are all rest: 25 frames and a
  // remainder, hence 26.
  const std::int64_t wholes = samples / denominator;
  const std::int64_t rest = samples % denominator;
  std::int64_t frames = wholes * editRate100 + rest * editRate100 / denominator;
  if (rest * editRate100 % denominator != 0) ++frames;
  return frames;
}

std::int64_t SamplesPerEditUnit(Rational editRate, Rational sampleRate) {
  omfPosition_t perUnit = 0;
  if (omfiPositionConvertRate(editRate, 1, sampleRate, kRoundFloor, &perUnit) != OM_ERR_NONE) return 0;
  return perUnit;
}

std::int64_t SamplesToEditUnits(std::int64_t samples, Rational editRate, RationalU32 sampleRate) {
  if (editRate.denominator == 0 || sampleRate.numerator == 0 || sampleRate.denominator == 0) return 0;
  const double exact = static_cast<double>(samples) * editRate.numerator / editRate.denominator *
                       sampleRate.denominator / sampleRate.numerator;
  double whole = std::floor(exact);
  const double fraction = exact - whole;
  if (fraction > 0.499) whole += 1.0;
  if (exact < 1.0 && exact > 0.0 && fraction > 0.1) whole = 1.0;
  // Casting a double outside the 64-bit range is undefined, so the limits stay just inside it.
  if (!(whole < 9.2e18 && whole > -9.2e18)) return 0;
  return static_cast<std::int64_t>(whole);
}

std::int64_t EditUnitsToSamplesCeiling(std::int64_t position, Rational editRate, RationalU32 sampleRate) {
  Rational to{static_cast<std::int32_t>(sampleRate.numerator), static_cast<std::int32_t>(sampleRate.denominator)};
  omfPosition_t out = 0;
  if (omfiPositionConvertRate(editRate, position, to, kRoundCeiling, &out) != OM_ERR_NONE) return 0;
  return out;
}

std::int64_t ConvertToSamples(std::int64_t x, Rational editRate, RationalU32 sampleRate) {
  // Rates compare by value, so 50/2 equals 25/1. A zero denominator counts as rate 0 here, and two
  // such rates also pass x through.
  if (RateValue(editRate.numerator, editRate.denominator) == RateValue(sampleRate.numerator, sampleRate.denominator))
    return x;
  const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(editRate.denominator) * sampleRate.numerator);
  const auto b = static_cast<std::int32_t>(sampleRate.denominator * static_cast<std::uint32_t>(editRate.numerator));
  if (b == 0) return 0;
  // A 64-bit count times a 32-bit factor always fits in 128 bits, so only the rate products above
  // can wrap.
  const __int128 product = static_cast<__int128>(x) * a;
  __int128 q = product / b;
  if (product % b != 0) q += 1;
  return static_cast<std::int64_t>(q);
}

std::int32_t ConvertPositionFloor(std::int64_t p, std::uint32_t n, std::uint32_t d, std::uint32_t rate) {
  if (d == 0) return 0;
  if (static_cast<double>(n) / d == static_cast<double>(rate)) return static_cast<std::int32_t>(static_cast<std::uint32_t>(p));
  if (n == 0) return 0;
  std::uint32_t factor = d * rate;  // both products are 32-bit
  __int128 q = static_cast<__int128>(p) * factor / n;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned __int128>(q)));
}

std::uint32_t WholeRate(Rational rate) {
  if (rate.denominator == 0) return 0;
  // Plain division would truncate 44055.9 to 44055.
  if (rate.numerator == 440559) return 44056;
  return static_cast<std::uint32_t>(rate.numerator / rate.denominator);
}

std::uint32_t WholeRateOfStream(Rational rate) {
  if (rate.numerator == 440559) return 44056;
  if (rate.denominator <= 0) return static_cast<std::uint32_t>(rate.numerator);
  return static_cast<std::uint32_t>(rate.numerator / rate.denominator);
}

}  // namespace timing
