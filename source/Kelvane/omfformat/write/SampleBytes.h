// Picking one channel out of interleaved frames for the export's copy, a machine word at a time
// where the layout allows.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies channel `channel` of `frames` interleaved frames of `channels` samples, each as stored.
void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample);
// The same with each sample's bytes reversed, from little-endian to big-endian, in one pass.
void CopyChannelSamplesTurned(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                              std::uint32_t channel, std::uint32_t bytesPerSample);
