// The chunks of a WAVE source file: one walk that never reads past the file and always moves
// forward, and the layout of the samples that the "fmt " and "data" chunks describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/FileHelpers.h"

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

struct WaveFormat {
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
};

// The fields of a "fmt " chunk; false unless its first 16 bytes lie within `fileSize`.
bool ReadWaveFormat(const WaveByteReader& read, std::uint64_t fileSize, const WaveChunk& fmt, WaveFormat* format);

// What the file's own header says of its samples, from the first "fmt " and the first "data"
// chunk wherever the walk finds them, whatever chunks lie before, between or after.
struct WaveLayout {
  WaveFormat format;
  std::uint64_t dataOffset = 0;     // the data chunk's body
  std::uint64_t dataBytes = 0;      // what the file holds of it
  std::uint64_t declaredBytes = 0;  // what the chunk claims

  // The channels the frames interleave: 1 unless a frame is whole samples of each channel.
  std::uint32_t InterleavedChannels() const;
  // The frames the header declares; 0 when the block alignment cannot count them.
  std::uint64_t DeclaredFrames() const;
};

// False when the file is no RIFF/WAVE file, a read fails, or either chunk is not within the file.
bool ReadWaveLayout(const WaveByteReader& read, std::uint64_t fileSize, WaveLayout* layout);
// The same for an open file, read wherever its chunks lie; the handle's position moves.
bool ReadWaveFileLayout(FileHandle h, WaveLayout* layout);
