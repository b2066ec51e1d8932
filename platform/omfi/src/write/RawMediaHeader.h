// What a descriptor needs from an AIFF, AIFC or WAVE file's header, read from its chunks one at
// a time (never the whole file), and the summary a descriptor keeps: the header of a media file
// of that format without its samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "omfi/OMTypes.h"

struct RawMediaHeader {
  bool wave = false;  // else AIFF or AIFC
  std::uint16_t channels = 0;
  std::uint16_t bitsPerSample = 0;
  Rational sampleRate{0, 1};
  std::uint64_t frames = 0;
};

// Reads `size` bytes at `offset`; false when they are not all there.
using RawByteReader = std::function<bool(std::uint64_t offset, void* data, std::size_t size)>;

// False for anything but a well-formed header of a PCM file of 1 to 32 bits and 1 to 64
// channels at a positive rate.
bool ReadRawMediaHeader(const RawByteReader& read, std::uint64_t fileSize, RawMediaHeader* header);

// The header of an empty media file: AIFC (74 bytes, no frames) or WAVE (RIFF and format chunk).
std::vector<std::uint8_t> MediaSummary(bool wave, double sampleRate, std::uint16_t channels, std::uint16_t bits);
