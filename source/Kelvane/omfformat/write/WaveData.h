// The chunks of a WAVE source file: one walk that never reads past the file and always moves
// forward, the "data" chunk where the samples lie, and the "fmt " chunk that describes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads `count` bytes at `offset`; false when they cannot all be read.
using WaveByteReader = std::function<bool(std::uint64_t offset, void* data, std::size_t count)>;

struct WaveChunk {
  char id[4];
  std::uint64_t body;      // offset of the chunk's body
  std::uint64_t declared;  // the size the chunk claims
};

// Calls `visit` with the chunks of a RIFF/WAVE file in order, while it returns true and a chunk's
// header lies within `fileSize`. False when the file is no RIFF/WAVE file or a read fails.
bool WalkWaveChunks(const WaveByteReader& read, std::uint64_t fileSize,
                    const std::function<bool(const WaveChunk&)>& visit);

// The data chunk's body: its offset and its size, cut to what the file holds; `declaredBytes`
// (when given) receives the size the chunk claims. False when the file is no RIFF/WAVE file or
// has no data chunk within its size.
bool FindWaveData(const WaveByteReader& read, std::uint64_t fileSize, std::uint64_t* dataOffset,
                  std::uint64_t* dataBytes, std::uint64_t* declaredBytes = nullptr);

struct WaveFormat {
  std::uint16_t channels = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

// The fields of a "fmt " chunk; false unless its first 16 bytes lie within `fileSize`.
bool ReadWaveFormat(const WaveByteReader& read, std::uint64_t fileSize, const WaveChunk& fmt, WaveFormat* format);
