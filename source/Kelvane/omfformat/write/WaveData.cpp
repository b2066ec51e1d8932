/*
 * Finds the sample format and the sample bytes of a RIFF/WAVE file by walking its chunk list.
 * Reads go through a callback, so the walk itself knows nothing of file handles. The layout reader
 * hands the walk a visitor that picks the first format chunk and the first data chunk and stops
 * once it has both; the file variant only supplies the size and a seek-and-read callback.
 */
#include "Kelvane/omfformat/write/WaveData.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

bool WalkWaveChunks(const WaveByteReader& read, std::uint64_t fileSize,
                    const std::function<bool(const WaveChunk&)>& visit) {
  std::uint8_t header[12];
  if (fileSize < 12 || !read(0, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  std::uint64_t position = 12;
  while (position + 8 <= fileSize) {
    std::uint8_t raw[8];
    if (!read(position, raw, 8)) return false;
    WaveChunk chunk;
    std::memcpy(chunk.id, raw, 4);
    chunk.declared = Le32(raw + 4);
    chunk.body = position + 8;
    if (!visit(chunk)) return true;
    // Sizes are 32-bit, positions 64-bit: the walk cannot wrap, and each step moves forward.
    position = chunk.body + chunk.declared + (chunk.declared & 1);
  }
  return true;
}

bool ReadWaveFormat(const WaveByteReader& read, std::uint64_t fileSize, const WaveChunk& fmt, WaveFormat* format) {
  std::uint8_t body[16];
  if (fmt.body + sizeof body > fileSize || !read(fmt.body, body, sizeof body)) return false;
  format->channels = Le16(body + 2);
  format->sampleRate = Le32(body + 4);
  format->blockAlign = Le16(body + 12);
  format->bitsPerSample = Le16(body + 14);
  return true;
}

std::uint32_t WaveLayout::InterleavedChannels() const {
  const std::uint32_t channels = format.channels;
  // The sample width rounds up to whole bytes: 20-bit stereo needs a block alignment of 2 * 3 = 6
  // to count as interleaved.
  if (channels > 1 && format.blockAlign == channels * ((format.bitsPerSample + 7u) / 8u)) return channels;
  return 1;
}

std::uint64_t WaveLayout::DeclaredFrames() const { return format.blockAlign ? declaredBytes / format.blockAlign : 0; }

bool ReadWaveLayout(const WaveByteReader& read, std::uint64_t fileSize, WaveLayout* layout) {
  bool haveFormat = false, haveData = false, formatRead = true;
  const bool walked = WalkWaveChunks(read, fileSize, [&](const WaveChunk& chunk) {
    if (!haveFormat && std::memcmp(chunk.id, "fmt ", 4) == 0) {
      haveFormat = true;
      formatRead = ReadWaveFormat(read, fileSize, chunk, &layout->format);
    } else if (!haveData && std::memcmp(chunk.id, "data", 4) == 0) {
      haveData = true;
      layout->dataOffset = chunk.body;
      // A visited chunk's header lies within the file, so the body offset is at most fileSize and
      // the subtraction cannot wrap. A chunk claiming 1000 bytes with 600 left gives dataBytes 600
      // and declaredBytes 1000.
      layout->dataBytes = std::min(chunk.declared, fileSize - chunk.body);
      layout->declaredBytes = chunk.declared;
    }
    return !(haveFormat && haveData);
  });
  // A format chunk that could not be read still counts as found, and no later one is tried, so
  // formatRead has to be tested apart.
  return walked && haveFormat && formatRead && haveData;
}

bool ReadWaveFileLayout(FileHandle h, WaveLayout* layout) {
  std::uint64_t size = 0;
  if (!GetOpenFileSize(h, &size)) return false;
  const WaveByteReader read = [h](std::uint64_t at, void* data, std::size_t count) {
    std::uint32_t got = 0;
    return SeekFileTo(h, at) && ReadFileChecked(h, data, static_cast<std::uint32_t>(count), &got) && got == count;
  };
  return ReadWaveLayout(read, size, layout);
}
