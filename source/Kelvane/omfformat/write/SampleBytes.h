// Picking one channel out of interleaved frames for the export's copy, turning each sample on the
// way when asked, a machine word at a time where the layout allows.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies channel `channel` of `frames` interleaved frames of `channels` samples; with `swapped`
// (samples of 2 or 3 bytes) each sample's bytes are reversed on the way.
void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample, bool swapped = false);
