// Timecode of frame counts: the digits, their text, and the two rules that give a rate's frames
// per second. The export writes its timecode track and log lines with the nominal rule; the import
// reads tracks with the stricter one, and files and listings of either side rely on its own rule.
#pragma once

#include <cstdint>
#include <string>

#include "omfi/OMTypes.h"

// Frame count to hours, minutes, seconds, frames; drop-frame counts 29.97 drop-frame labels.
// A non-drop fps of 0 leaves `out` as it was.
void FramesToTimecode(std::uint32_t frames, std::int16_t fps, std::int16_t drop, std::uint16_t out[4]);

// Writes the eight digits of `tc` into a caller's template such as "00:00:00:00" (at least 11 characters).
void FormatTimecodeDigits(const std::uint16_t tc[4], char* text);

// Nominal frames per second of a rational frame rate: 30 for 30, 60 and 15 (29.97 and 59.94
// included), 25 for 25 and 50, 24 for 24 (23.976 included), 0 for every other rate.
std::int16_t GetNominalFps(std::int32_t numerator, std::int32_t denominator);

// 30, 25 or 24 for the rounded-up rate when it is one of these, else 0 (60, 50 and 15 included).
std::int32_t EditRateToTimecodeFps(Rational rate);

namespace timing {

// "hh:mm:ss:ff" (";" as separator for drop frame) of a frame count; the frames count modulo 2^32.
// A non-drop fps of 0 gives "00:00:00:00".
std::string TimecodeText(std::int64_t frames, std::int16_t fps, bool drop);

}  // namespace timing
