#include "Kelvane/omfformat/write/SampleBytes.h"

#include <cstring>

namespace {

void PickChannel16(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * 2, from + f * stride, 2);
}

// Stereo 16-bit, the commonest interleaved source: with the stride fixed the compiler turns the
// loop into vector shuffles, several times as fast as a word at a time.
void PickStereo16(std::uint8_t* to, const std::uint8_t* from, std::size_t frames) {
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * 2, from + f * 4, 2);
}

// Each sample is moved as a 4-byte word whose last byte the next sample overwrites; the word read
// ends inside the next frame, so the last sample is moved on its own.
void PickChannel24(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  if (frames == 0) return;
  for (std::size_t f = 0; f + 1 < frames; ++f) std::memcpy(to + f * 3, from + f * stride, 4);
  std::memcpy(to + (frames - 1) * 3, from + (frames - 1) * stride, 3);
}

}  // namespace

void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample) {
  const std::size_t stride = std::size_t{channels} * bytesPerSample;
  from += std::size_t{channel} * bytesPerSample;
  if (bytesPerSample == 2 && channels == 2) return PickStereo16(to, from, frames);
  if (bytesPerSample == 2) return PickChannel16(to, from, frames, stride);
  if (bytesPerSample == 3) return PickChannel24(to, from, frames, stride);
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * bytesPerSample, from + f * stride, bytesPerSample);
}
