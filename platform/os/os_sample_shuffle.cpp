#include "os/os_sample_shuffle.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define OS_SAMPLE_SHUFFLES 1
#include <tmmintrin.h>
#endif

namespace os {
namespace {

#ifdef OS_SAMPLE_SHUFFLES

// For each 16-byte register of a group's output and each register of its input: the shuffle that
// moves the input's bytes to their places (0x80 where the byte comes from another register), and
// whether the pair takes part at all.
template <int In, int Out>
struct ShuffleTable {
  std::uint8_t mask[Out][In][16];
  bool used[Out][In];
};

// `source(k)` is the input byte that output byte k of a group takes.
template <int In, int Out, typename Source>
constexpr ShuffleTable<In, Out> MakeTable(Source source) {
  ShuffleTable<In, Out> t{};
  for (int r = 0; r < Out; ++r)
    for (int q = 0; q < In; ++q)
      for (int p = 0; p < 16; ++p) t.mask[r][q][p] = 0x80;
  for (int k = 0; k < 16 * Out; ++k) {
    const int s = source(k);
    t.mask[k / 16][s / 16][k % 16] = static_cast<std::uint8_t>(s % 16);
    t.used[k / 16][s / 16] = true;
  }
  return t;
}

constexpr auto kTurn16 = MakeTable<1, 1>([](int k) { return k ^ 1; });

template <int Channel, bool Turn>
constexpr auto kStereo16 = MakeTable<2, 1>([](int k) { return 4 * (k / 2) + 2 * Channel + (Turn ? 1 - k % 2 : k % 2); });

constexpr auto kTurn24 = MakeTable<3, 3>([](int k) { return 3 * (k / 3) + 2 - k % 3; });

template <int Channel, bool Turn>
constexpr auto kStereo24 =
    MakeTable<6, 3>([](int k) { return 6 * (k / 3) + 3 * Channel + (Turn ? 2 - k % 3 : k % 3); });

// The whole group is loaded before any of it is stored, so that `to` may be `from`.
template <const auto& Table, int In, int Out>
__attribute__((target("ssse3"))) void Shuffle(std::uint8_t* to, const std::uint8_t* from, std::size_t groups) {
  __m128i masks[Out][In];
  for (int r = 0; r < Out; ++r)
    for (int q = 0; q < In; ++q) masks[r][q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Table.mask[r][q]));
  for (std::size_t g = 0; g < groups; ++g, from += 16 * In, to += 16 * Out) {
    __m128i in[In];
#pragma GCC unroll 8
    for (int q = 0; q < In; ++q) in[q] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * q));
#pragma GCC unroll 4
    for (int r = 0; r < Out; ++r) {
      __m128i out = _mm_setzero_si128();
#pragma GCC unroll 8
      for (int q = 0; q < In; ++q)
        if (Table.used[r][q]) out = _mm_or_si128(out, _mm_shuffle_epi8(in[q], masks[r][q]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * r), out);
    }
  }
}

bool Detect() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

bool HasSampleShuffles() {
  static const bool has = Detect();
  return has;
}

// The groups done: all of them, or none on a processor without the shuffles.
template <const auto& Table, int In, int Out>
std::size_t Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups) {
  if (!HasSampleShuffles()) return 0;
  Shuffle<Table, In, Out>(to, from, groups);
  return groups;
}

// One channel of stereo frames, turned or not: the four tables of one sample size.
template <int In, int Out, const auto& Left, const auto& LeftTurned, const auto& Right, const auto& RightTurned>
std::size_t ChannelGroups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups, std::uint32_t channel,
                          bool turn) {
  if (channel == 0) return turn ? Groups<LeftTurned, In, Out>(to, from, groups) : Groups<Left, In, Out>(to, from, groups);
  return turn ? Groups<RightTurned, In, Out>(to, from, groups) : Groups<Right, In, Out>(to, from, groups);
}

#endif

}  // namespace

#ifdef OS_SAMPLE_SHUFFLES

std::size_t TurnSamples16Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups) {
  return Groups<kTurn16, 1, 1>(to, from, groups);
}

std::size_t PickStereo16Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups, std::uint32_t channel,
                               bool turn) {
  return ChannelGroups<2, 1, kStereo16<0, false>, kStereo16<0, true>, kStereo16<1, false>, kStereo16<1, true>>(
      to, from, groups, channel, turn);
}

std::size_t TurnSamples24Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups) {
  return Groups<kTurn24, 3, 3>(to, from, groups);
}

std::size_t PickStereo24Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups, std::uint32_t channel,
                               bool turn) {
  return ChannelGroups<6, 3, kStereo24<0, false>, kStereo24<0, true>, kStereo24<1, false>, kStereo24<1, true>>(
      to, from, groups, channel, turn);
}

#else

// Without the shuffles no group is done here: the callers' word loops do them all.
std::size_t TurnSamples16Groups(std::uint8_t*, const std::uint8_t*, std::size_t) { return 0; }
std::size_t PickStereo16Groups(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint32_t, bool) { return 0; }
std::size_t TurnSamples24Groups(std::uint8_t*, const std::uint8_t*, std::size_t) { return 0; }
std::size_t PickStereo24Groups(std::uint8_t*, const std::uint8_t*, std::size_t, std::uint32_t, bool) { return 0; }

#endif

}  // namespace os
