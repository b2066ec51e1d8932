// The byte work of the export's copy: turning big-endian samples to little-endian and picking one
// channel out of interleaved frames, a machine word at a time where the layout allows.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies `bytes` of samples of `bytesPerSample` (2 or 3; any other size is copied as it is) with
// the order of each sample's bytes reversed. `to` may be `from`; a cut sample at the end is copied
// as it stands.
void CopySwappedSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, std::uint32_t bytesPerSample);

// Copies channel `channel` of `frames` interleaved frames of `channels` samples; with `swapped`
// (samples of 2 or 3 bytes) each sample's bytes are reversed on the way.
void CopyChannelSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t frames, std::uint32_t channels,
                        std::uint32_t channel, std::uint32_t bytesPerSample, bool swapped = false);
