// Reads arbitrary bytes as the header of a raw AIFF, AIFC or WAVE file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "write/RawMediaHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RawMediaHeader header;
  const bool ok = ReadRawMediaHeader(
      [&](std::uint64_t at, void* out, std::size_t n) {
        if (at > size || n > size - at) return false;
        std::memcpy(out, data + at, n);
        return true;
      },
      size, &header);
  if (ok) MediaSummary(header.wave, 48000, header.channels, header.bitsPerSample);
  return 0;
}
