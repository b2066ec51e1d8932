// The session settings of an import, worked out from the OMF file's timecode and rates.
#pragma once

#include <cstdint>

#include "omfi/OMTypes.h"

struct TimeFormat {
  std::int32_t timeFormat;
  std::int32_t frameRate;
  bool ntsc;
};

// The host's time format, timecode frame rate and NTSC flag for a timecode's frames per second
// and the denominator of the import's edit rate.
TimeFormat ChooseTimeFormat(std::uint32_t fps, std::uint32_t denominator, bool dropFrame);
// The timecode start in samples of `rate`.
std::int64_t StartOffsetSamples(const TimecodeValue& timecode, std::uint32_t editNumerator, std::uint32_t editDenominator,
                                std::uint32_t rate);
