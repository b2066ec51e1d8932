// Samples turned between byte orders while they are copied, a machine word at a time for the
// common sizes, for the write streams that store big-endian samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Copies `bytes` of samples of `bytesPerSample` with each sample's bytes reversed (a cut sample at
// the end is copied as it stands). `to` may be `from`.
void CopySwappedSamples(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, std::int32_t bytesPerSample);

}  // namespace media
