#include "Kelvane/omfformat/write/SampleBytes.h"

#include <bit>
#include <cstring>

#include "os/os_sample_shuffle.h"
#include "os/os_sample_swap.h"

namespace {

void PickChannel16(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * 2, from + f * stride, 2);
}

// Stereo 16-bit past the shuffled groups (or on a processor without them): with the stride fixed
// the compiler turns the loop into vector shuffles, several times as fast as a word at a time.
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

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Stereo 16-bit turned: each sample's two bytes swap as it is picked, in one pass that the
// compiler makes vector shuffles of.
void PickStereo16Turned(std::uint8_t* to, const std::uint8_t* from, std::size_t frames) {
  for (std::size_t f = 0; f < frames; ++f) {
    to[f * 2] = from[f * 4 + 1];
    to[f * 2 + 1] = from[f * 4];
  }
}

void PickChannel16Turned(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  for (std::size_t f = 0; f < frames; ++f) {
    to[f * 2] = from[f * stride + 1];
    to[f * 2 + 1] = from[f * stride];
  }
}

// As PickChannel24, the three bytes reversed on the way: a 4-byte word read little-endian and
// byte-swapped holds them reversed in its top three bytes, stored as a word whose last byte the
// next sample overwrites.
void PickChannel24Turned(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::size_t stride) {
  if (frames == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t f = 0; f + 1 < frames; ++f) {
      const std::uint32_t v = __builtin_bswap32(Load32(from + f * stride)) >> 8;
      std::memcpy(to + f * 3, &v, 4);
    }
  } else {
    for (std::size_t f = 0; f + 1 < frames; ++f)
      for (std::size_t b = 0; b < 3; ++b) to[f * 3 + b] = from[f * stride + 2 - b];
  }
  const std::uint8_t* last = from + (frames - 1) * stride;
  std::uint8_t* out = to + (frames - 1) * 3;
  out[0] = last[2];
  out[1] = last[1];
  out[2] = last[0];
}

// One channel picked, its samples turned when asked: stereo 16- and 24-bit a group at a time
// through the processor's shuffles where it has them, the rest through the loops above.
void Pick(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels, std::uint32_t channel,
          std::uint32_t bytesPerSample, bool turn) {
  if (channels <= 1) {
    if (turn) os::CopySwappedSamples(to, from, frames * bytesPerSample, bytesPerSample);
    else if (frames) std::memcpy(to, from, frames * bytesPerSample);
    return;
  }
  if (bytesPerSample == 2 && channels == 2) {
    const std::size_t done = os::PickStereo16Groups(to, from, frames / 8, channel, turn) * 8;
    to += done * 2;
    from += done * 4;
    frames -= done;
  }
  if (bytesPerSample == 3 && channels == 2) {
    const std::size_t done = os::PickStereo24Groups(to, from, frames / 16, channel, turn) * 16;
    to += done * 3;
    from += done * 6;
    frames -= done;
  }
  const std::size_t stride = std::size_t{channels} * bytesPerSample;
  from += std::size_t{channel} * bytesPerSample;
  if (bytesPerSample == 2 && channels == 2) return turn ? PickStereo16Turned(to, from, frames) : PickStereo16(to, from, frames);
  if (bytesPerSample == 2)
    return turn ? PickChannel16Turned(to, from, frames, stride) : PickChannel16(to, from, frames, stride);
  if (bytesPerSample == 3)
    return turn ? PickChannel24Turned(to, from, frames, stride) : PickChannel24(to, from, frames, stride);
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint32_t b = 0; b < bytesPerSample; ++b)
      to[f * bytesPerSample + b] = from[f * stride + (turn ? bytesPerSample - 1 - b : b)];
}

}  // namespace

void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample) {
  Pick(to, from, frames, channels, channel, bytesPerSample, false);
}

void CopyChannelSamplesTurned(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                              std::uint32_t channel, std::uint32_t bytesPerSample) {
  Pick(to, from, frames, channels, channel, bytesPerSample, true);
}
