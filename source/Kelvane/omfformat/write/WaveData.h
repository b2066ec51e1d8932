// Where the samples of a WAVE source file lie: its "data" chunk, found by a chunk walk that
// never reads past the file and always moves forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads `count` bytes at `offset`; false when they cannot all be read.
using WaveByteReader = std::function<bool(std::uint64_t offset, void* data, std::size_t count)>;

// The data chunk's body: its offset and its size, cut to what the file holds; `declaredBytes`
// (when given) receives the size the chunk claims. False when the file is no RIFF/WAVE file or
// has no data chunk within its size.
bool FindWaveData(const WaveByteReader& read, std::uint64_t fileSize, std::uint64_t* dataOffset,
                  std::uint64_t* dataBytes, std::uint64_t* declaredBytes = nullptr);
