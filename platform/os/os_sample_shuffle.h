// Samples moved with the processor's byte shuffles (SSSE3), a group of 16 bytes out a step, where
// the processor has them: the word-at-a-time loops reach a third of memory speed at best.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Both return the groups they did: all of them, or none (nothing written) on a processor
// without the shuffles.

// `groups` groups of 8 samples of 2 bytes (16 bytes each), each sample's bytes swapped; `to` may
// be `from`.
std::size_t TurnSamples16Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups);

// Channel `channel` (0 or 1) of `groups` groups of 8 stereo frames of 2-byte samples (32 bytes in,
// 16 out), each sample's bytes swapped when `turn`; `to` and `from` do not overlap.
std::size_t PickStereo16Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups, std::uint32_t channel,
                               bool turn);

// `groups` groups of 16 samples of 3 bytes (48 bytes each), each sample's bytes reversed; `to`
// may be `from`.
std::size_t TurnSamples24Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups);

// Channel `channel` (0 or 1) of `groups` groups of 16 stereo frames of 3-byte samples (96 bytes
// in, 48 out), each sample's bytes reversed when `turn`; `to` and `from` do not overlap.
std::size_t PickStereo24Groups(std::uint8_t* to, const std::uint8_t* from, std::size_t groups, std::uint32_t channel,
                               bool turn);

}  // namespace os
