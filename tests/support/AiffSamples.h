// The samples of an AIFF or AIFC file, read from its bytes by the format's own rules, so that the
// tests check converted audio against the source without the plug-in's own reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AiffSamples {
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::vector<std::int32_t> samples;  // interleaved
};

// Nothing when the file cannot be read or is no 8/16/24-bit PCM AIFF or AIFC.
std::optional<AiffSamples> ReadAiffSamples(const std::string& path);
