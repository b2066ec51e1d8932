// Feeds arbitrary bytes to the chunk walk that lays out the samples of a WAVE source file and to
// the format-chunk reader that the source-file check uses.
#include <cstdint>
#include <cstring>

#include "Kelvane/omfformat/write/WaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const WaveByteReader read = [&](std::uint64_t at, void* out, std::size_t n) {
    if (at > size || n > size - at) return false;
    std::memcpy(out, data + at, n);
    return true;
  };
  WaveLayout layout;
  const bool found = ReadWaveLayout(read, size, &layout);
  // Where it says the samples lie is always inside the input, and no more than the chunk claims.
  if (found && (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset ||
                layout.dataBytes > layout.declaredBytes))
    __builtin_trap();
  std::uint64_t last = 0;
  WalkWaveChunks(read, size, [&](const WaveChunk& chunk) {
    // Every chunk's header lies inside the input, each after the one before.
    if (chunk.body > size || chunk.body < last + 8) __builtin_trap();
    last = chunk.body;
    WaveFormat format;
    ReadWaveFormat(read, size, chunk, &format);
    return true;
  });
  return 0;
}
