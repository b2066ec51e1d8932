// Feeds arbitrary bytes to the chunk walk that finds the samples of a WAVE source file.
#include <cstdint>
#include <cstring>

#include "Kelvane/omfformat/write/WaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t offset = 0, bytes = 0;
  const bool found = FindWaveData(
      [&](std::uint64_t at, void* out, std::size_t n) {
        if (at > size || n > size - at) return false;
        std::memcpy(out, data + at, n);
        return true;
      },
      size, &offset, &bytes);
  // What it reports always lies inside the input.
  if (found && (offset > size || bytes > size - offset)) __builtin_trap();
  return 0;
}
