#include "Kelvane/omfformat/write/WaveData.h"

#include <algorithm>
#include <cstring>

bool FindWaveData(const WaveByteReader& read, std::uint64_t fileSize, std::uint64_t* dataOffset,
                  std::uint64_t* dataBytes, std::uint64_t* declaredBytes) {
  std::uint8_t header[12];
  if (fileSize < 12 || !read(0, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  std::uint64_t position = 12;
  while (position + 8 <= fileSize) {
    std::uint8_t chunk[8];
    if (!read(position, chunk, 8)) return false;
    const std::uint64_t length = std::uint64_t{chunk[4]} | std::uint64_t{chunk[5]} << 8 |
                                 std::uint64_t{chunk[6]} << 16 | std::uint64_t{chunk[7]} << 24;
    const std::uint64_t body = position + 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      *dataOffset = body;
      *dataBytes = std::min(length, fileSize - body);
      if (declaredBytes) *declaredBytes = length;
      return true;
    }
    // Sizes are 32-bit, positions 64-bit: the walk cannot wrap, and each step moves forward.
    position = body + length + (length & 1);
  }
  return false;
}
