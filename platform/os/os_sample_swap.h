// Byte order of whole blocks of samples, one pass over memory each: a block of a file's samples
// is swapped where it lies, or copied swapped into the block that is written next.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// `bytes` of samples of `bytesPerSample` bytes each, copied with each sample's bytes reversed, a
// machine word at a time for 2, 3 and 4 bytes; 0 or 1 copies them as they are. `to` may be
// `from`; a cut sample at the end is copied as it stands.
void CopySwappedSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, std::uint32_t bytesPerSample);

// `count` samples of 2 or 3 bytes: reversed in place, or copied reversed (`to` and `from` do not
// overlap).
void SwapSamples16(std::uint8_t* data, std::size_t count);
void SwapSamples24(std::uint8_t* data, std::size_t count);
void CopySwappedSamples16(std::uint8_t* to, const std::uint8_t* from, std::size_t count);
void CopySwappedSamples24(std::uint8_t* to, const std::uint8_t* from, std::size_t count);

}  // namespace os
