#include "Kelvane/omfformat/write/SampleBytes.h"

#include <bit>
#include <cstring>

namespace {

template <bool Swapped>
void PickChannel16(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  for (std::size_t f = 0; f < frames; ++f) {
    std::uint16_t x;
    std::memcpy(&x, from + f * stride, 2);
    if constexpr (Swapped) x = static_cast<std::uint16_t>((x >> 8) | (x << 8));
    std::memcpy(to + f * 2, &x, 2);
  }
}

// Each sample is moved as a 4-byte word whose last byte the next sample overwrites; the word read
// ends inside the next frame, so the last sample is moved on its own.
template <bool Swapped>
void PickChannel24(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  if (frames == 0) return;
  std::size_t f = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; f + 1 < frames; ++f) {
      std::uint32_t x;
      std::memcpy(&x, from + f * stride, 4);
      if constexpr (Swapped) x = ((x >> 16) & 0xFFu) | (x & 0xFF00u) | ((x & 0xFFu) << 16);
      std::memcpy(to + f * 3, &x, 4);
    }
  }
  for (; f < frames; ++f) {
    const std::uint8_t* s = from + f * stride;
    std::uint8_t* d = to + f * 3;
    d[0] = Swapped ? s[2] : s[0];
    d[1] = s[1];
    d[2] = Swapped ? s[0] : s[2];
  }
}

}  // namespace

void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample, bool swapped) {
  const std::size_t stride = std::size_t{channels} * bytesPerSample;
  from += std::size_t{channel} * bytesPerSample;
  if (bytesPerSample == 2) {
    if (swapped) return PickChannel16<true>(to, from, frames, stride);
    return PickChannel16<false>(to, from, frames, stride);
  }
  if (bytesPerSample == 3) {
    if (swapped) return PickChannel24<true>(to, from, frames, stride);
    return PickChannel24<false>(to, from, frames, stride);
  }
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * bytesPerSample, from + f * stride, bytesPerSample);
}
