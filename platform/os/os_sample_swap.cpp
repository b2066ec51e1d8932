#include "os/os_sample_swap.h"

#include <cstring>

namespace os {
namespace {

// Eight bytes at a time: four 16-bit samples turned in one register.
inline std::uint64_t Swap16x4(std::uint64_t v) {
  return ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
}

}  // namespace

void CopySwappedSamples16(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    std::uint64_t v;
    std::memcpy(&v, from + 2 * i, 8);
    v = Swap16x4(v);
    std::memcpy(to + 2 * i, &v, 8);
  }
  for (; i < count; ++i) {
    const std::uint8_t a = from[2 * i], b = from[2 * i + 1];
    to[2 * i] = b;
    to[2 * i + 1] = a;
  }
}

void SwapSamples16(std::uint8_t* data, std::size_t count) { CopySwappedSamples16(data, data, count); }

void CopySwappedSamples24(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t a = from[3 * i], b = from[3 * i + 1], c = from[3 * i + 2];
    to[3 * i] = c;
    to[3 * i + 1] = b;
    to[3 * i + 2] = a;
  }
}

// In place the middle byte stays where it is: only the outer two move, which runs at twice the
// speed of copying all three.
void SwapSamples24(std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t a = data[3 * i];
    data[3 * i] = data[3 * i + 2];
    data[3 * i + 2] = a;
  }
}

}  // namespace os
