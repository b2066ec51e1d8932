/*
 * Reverses the byte order of packed 16- and 24-bit samples and pulls single channels out of
 * interleaved frames. CopySwappedSamples lets Swap16 or Swap24 do whole blocks, goes on from the
 * byte count they return, and finishes sample by sample. It also works in place, as each block is
 * loaded in full before it is stored. CopyChannelSamples chooses a loop by sample size and byte
 * order and packs the channel's samples without gaps.
 */
#include "Kelvane/omfformat/SampleBytes.h"

#include <bit>
#include <cstring>

namespace {

std::uint64_t Load64(const std::uint8_t* p) {
  // memcpy allows pointers of any alignment, which reading through a cast pointer would not.
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

std::size_t Swap16(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  std::size_t i = 0;
  // Swaps the neighbours in all four samples at once: bytes 12 34 become 34 12.
  const auto turn = [](std::uint64_t x) { return ((x & kLow) << 8) | ((x >> 8) & kLow); };
  // Four words a turn keep the processor's units busy.
  for (; i + 32 <= bytes; i += 32) {
    const std::uint64_t a = Load64(from + i), b = Load64(from + i + 8), c = Load64(from + i + 16), d = Load64(from + i + 24);
    Store64(to + i, turn(a));
    Store64(to + i + 8, turn(b));
    Store64(to + i + 16, turn(c));
    Store64(to + i + 24, turn(d));
  }
  for (; i + 8 <= bytes; i += 8) Store64(to + i, turn(Load64(from + i)));
  return i;
}

// Eight 24-bit samples are three little-endian words: the first byte of each sample moves two
// places up, the last two places down, the middle one stays; two samples straddle the words.
std::size_t Swap24(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  // The masks below assume little-endian words; elsewhere 0 tells the caller to do every sample
  // itself.
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::size_t i = 0;
  for (; i + 24 <= bytes; i += 24) {
    const std::uint64_t a = Load64(from + i), b = Load64(from + i + 8), c = Load64(from + i + 16);
    const std::uint64_t a0 = a & 0x00FF0000FF0000FFull, a1 = a & 0xFF0000FF0000FF00ull, a2 = a & 0x0000FF0000FF0000ull;
    const std::uint64_t b0 = b & 0xFF0000FF0000FF00ull, b1 = b & 0x0000FF0000FF0000ull, b2 = b & 0x00FF0000FF0000FFull;
    const std::uint64_t c0 = c & 0x0000FF0000FF0000ull, c1 = c & 0x00FF0000FF0000FFull, c2 = c & 0xFF0000FF0000FF00ull;
    // The third sample, bytes 6 to 8 of the block, straddles a and b: byte 8 comes down to 6
    // through b2 << 48 here, and byte 6 goes up to 8 through a0 >> 48 in the next word.
    Store64(to + i, a1 | (a0 << 16) | (a2 >> 16) | (b2 << 48));
    Store64(to + i + 8, b1 | (b0 << 16) | (a0 >> 48) | (b2 >> 16) | (c2 << 48));
    Store64(to + i + 16, c1 | (c0 << 16) | (b0 >> 48) | (c2 >> 16));
  }
  return i;
}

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
      // Bytes 11 22 33 44 in memory become 33 22 11 00; the zero lands where the next sample is
      // written.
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

void CopySwappedSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, std::uint32_t bytesPerSample) {
  std::size_t done = 0;
  if (bytesPerSample == 2) done = Swap16(to, from, bytes);
  else if (bytesPerSample == 3) done = Swap24(to, from, bytes);
  if (bytesPerSample == 2 || bytesPerSample == 3) {
    for (; done + bytesPerSample <= bytes; done += bytesPerSample) {
      // Saved first, because in place the next line overwrites it.
      const std::uint8_t first = from[done];
      to[done] = from[done + bytesPerSample - 1];
      to[done + 1] = from[done + 1];
      to[done + bytesPerSample - 1] = first;
    }
  }
  // An incomplete last sample, and samples of other sizes, are copied as they are: of 7 bytes at 3
  // a sample, 6 are swapped and 1 is copied.
  if (to != from) std::memmove(to + done, from + done, bytes - done);
}

void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample, bool swapped) {
  const std::size_t stride = std::size_t{channels} * bytesPerSample;
  // The channel counts from 0 and must be below channels: with 2 channels of 3 bytes the stride is
  // 6 and channel 1 starts at byte 3.
  from += std::size_t{channel} * bytesPerSample;
  if (bytesPerSample == 2) {
    if (swapped) return PickChannel16<true>(to, from, frames, stride);
    return PickChannel16<false>(to, from, frames, stride);
  }
  if (bytesPerSample == 3) {
    if (swapped) return PickChannel24<true>(to, from, frames, stride);
    return PickChannel24<false>(to, from, frames, stride);
  }
  // Other sizes keep their byte order, whatever swapped says.
  for (std::size_t f = 0; f < frames; ++f) std::memcpy(to + f * bytesPerSample, from + f * stride, bytesPerSample);
}
