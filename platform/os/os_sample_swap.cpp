#include "os/os_sample_swap.h"

#include "os/os_sample_shuffle.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace os {
namespace {

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

std::size_t Swap16(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  std::size_t i = TurnSamples16Groups(to, from, bytes / 16) * 16;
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
template <std::size_t Groups>
void Turn24(std::uint8_t* to, const std::uint8_t* from) {
  std::uint64_t w[3 * Groups], o[3 * Groups];
  std::memcpy(w, from, sizeof w);
  for (std::size_t g = 0; g < 3 * Groups; g += 3) {
    const std::uint64_t a = w[g], b = w[g + 1], c = w[g + 2];
    const std::uint64_t a0 = a & 0x00FF0000FF0000FFull, a1 = a & 0xFF0000FF0000FF00ull, a2 = a & 0x0000FF0000FF0000ull;
    const std::uint64_t b0 = b & 0xFF0000FF0000FF00ull, b1 = b & 0x0000FF0000FF0000ull, b2 = b & 0x00FF0000FF0000FFull;
    const std::uint64_t c0 = c & 0x0000FF0000FF0000ull, c1 = c & 0x00FF0000FF0000FFull, c2 = c & 0xFF0000FF0000FF00ull;
    o[g] = a1 | (a0 << 16) | (a2 >> 16) | (b2 << 48);
    o[g + 1] = b1 | (b0 << 16) | (a0 >> 48) | (b2 >> 16) | (c2 << 48);
    o[g + 2] = c1 | (c0 << 16) | (b0 >> 48) | (c2 >> 16);
  }
  std::memcpy(to, o, sizeof o);
}

std::size_t Swap24(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  std::size_t i = TurnSamples24Groups(to, from, bytes / 48) * 48;
  // Four groups turned side by side through local words let the compiler use vector registers:
  // about half again as fast as one group at a time. The local words let `to` be `from`.
  for (; i + 96 <= bytes; i += 96) Turn24<4>(to + i, from + i);
  for (; i + 24 <= bytes; i += 24) Turn24<1>(to + i, from + i);
  return i;
}

std::size_t Swap32(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  std::size_t i = 0;
  for (; i + 4 <= bytes; i += 4) {
    std::uint32_t x;
    std::memcpy(&x, from + i, 4);
    x = (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
    std::memcpy(to + i, &x, 4);
  }
  return i;
}

}  // namespace

void CopySwappedSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, std::uint32_t bytesPerSample) {
  const std::size_t step = bytesPerSample > 1 ? std::size_t{bytesPerSample} : 0;
  std::size_t done = 0;
  if (step == 2) done = Swap16(to, from, bytes);
  else if (step == 3) done = Swap24(to, from, bytes);
  else if (step == 4) done = Swap32(to, from, bytes);
  for (std::uint8_t sample[64]; step > 0 && step <= sizeof sample && done + step <= bytes; done += step) {
    std::reverse_copy(from + done, from + done + step, sample);
    std::memcpy(to + done, sample, step);
  }
  if (to != from) std::memmove(to + done, from + done, bytes - done);
}


void CopySwappedSamples16(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  CopySwappedSamples(to, from, count * 2, 2);
}
void CopySwappedSamples24(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  CopySwappedSamples(to, from, count * 3, 3);
}
void SwapSamples16(std::uint8_t* data, std::size_t count) { CopySwappedSamples(data, data, count * 2, 2); }
void SwapSamples24(std::uint8_t* data, std::size_t count) { CopySwappedSamples(data, data, count * 3, 3); }

}  // namespace os
