// Conversions between edit units, frames and samples. Each rule keeps the rounding that its
// callers' stored files and listings were made with; they differ on purpose.
#pragma once

#include <cstdint>

#include "omfi/OMTypes.h"

struct RationalU32 {
  std::uint32_t numerator;
  std::uint32_t denominator;
};

// A length in units of rateB converted to units of rateA, in single precision: rounded up when
// the fraction is above 0.499, at least 1 when below one unit but above a tenth of it, and held
// at 2 when bMinimumTwo is set and the result would be less.
std::int64_t ConvertLength(Rational rateA, Rational rateB, std::int32_t bMinimumTwo, std::uint32_t length);

namespace timing {

// Host samples to frames of an edit rate given in hundredths, rounded up; equal rates pass the
// count through. Whole seconds and the rest apart, so that no host position overflows the product.
std::int64_t SamplesToFrames(std::int64_t samples, std::int32_t sampleRate, std::int32_t editRate100);

// Whole samples in one edit unit (rounded down); 0 when the toolkit cannot convert the rates.
std::int64_t SamplesPerEditUnit(Rational editRate, Rational sampleRate);

// Samples to edit units, rounded half up (above .499), at least 1 above a tenth of a unit; 0 for a
// zero rate or a result beyond 64 bits.
std::int64_t SamplesToEditUnits(std::int64_t samples, Rational editRate, RationalU32 sampleRate);

// Edit units to samples rounded up by the toolkit; 0 when it cannot convert.
std::int64_t EditUnitsToSamplesCeiling(std::int64_t position, Rational editRate, RationalU32 sampleRate);

// Edit units to samples rounded up in exact integer arithmetic with the 32-bit rate products of
// stored files; equal rates pass x through, a zero divisor gives 0.
std::int64_t ConvertToSamples(std::int64_t x, Rational editRate, RationalU32 sampleRate);

// Position p from the rate n/d to rate/1, truncated toward zero, as the 32-bit field that receives
// it wraps; equal rates pass p through, a zero divisor gives 0.
std::int32_t ConvertPositionFloor(std::int64_t p, std::uint32_t n, std::uint32_t d, std::uint32_t rate);

// The integer sample rate of a rational one. 440559/10 (44100 x 1000/1001) is 44056 in both rules,
// so that the session's rate vote counts that media. They differ where the denominator is not
// positive: a zero denominator gives 0 for a referenced file's rate, while a described stream's
// rate takes the numerator as a whole rate.
std::uint32_t WholeRate(Rational rate);
std::uint32_t WholeRateOfStream(Rational rate);

}  // namespace timing
