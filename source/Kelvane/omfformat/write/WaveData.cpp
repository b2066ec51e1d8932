/*
 * Steps through a WAVE file's chunks by way of a caller's read function. FindWaveData runs the
 * walk with a visitor of its own, while ReadWaveFormat takes a chunk that a visitor was given.
 */
#include "Kelvane/omfformat/write/WaveData.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

bool WalkWaveChunks(const WaveByteReader& read, std::uint64_t fileSize,
                    const std::function<bool(const WaveChunk&)>& visit) {
  std::uint8_t header[12];
  if (fileSize < 12 || !read(0, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return false;
  std::uint64_t position = 12;
  // Bodies start on even offsets: one of 5 bytes at 20 is followed by a header at 26.
  while (position + 8 <= fileSize) {
    std::uint8_t raw[8];
    if (!read(position, raw, 8)) return false;
    WaveChunk chunk;
    std::memcpy(chunk.id, raw, 4);
    chunk.declared = std::uint64_t{raw[4]} | std::uint64_t{raw[5]} << 8 | std::uint64_t{raw[6]} << 16 |
                     std::uint64_t{raw[7]} << 24;
    chunk.body = position + 8;
    // A visitor that stops the walk is no failure, so FindWaveData needs its own flag to know a
    // match.
    if (!visit(chunk)) return true;
    // Sizes are 32-bit, positions 64-bit: the walk cannot wrap, and each step moves forward.
    position = chunk.body + chunk.declared + (chunk.declared & 1);
  }
  return true;
}

bool FindWaveData(const WaveByteReader& read, std::uint64_t fileSize, std::uint64_t* dataOffset,
                  std::uint64_t* dataBytes, std::uint64_t* declaredBytes) {
  bool found = false;
  const bool walked = WalkWaveChunks(read, fileSize, [&](const WaveChunk& chunk) {
    // The first data chunk wins. Its header lies within the file, so the subtraction below cannot
    // wrap.
    if (std::memcmp(chunk.id, "data", 4) != 0) return true;
    *dataOffset = chunk.body;
    *dataBytes = std::min(chunk.declared, fileSize - chunk.body);
    if (declaredBytes) *declaredBytes = chunk.declared;
    found = true;
    return false;
  });
  return walked && found;
}

bool ReadWaveFormat(const WaveByteReader& read, std::uint64_t fileSize, const WaveChunk& fmt, WaveFormat* format) {
  std::uint8_t body[16];
  if (fmt.body + sizeof body > fileSize || !read(fmt.body, body, sizeof body)) return false;
  // The format tag and the rates are passed over.
  format->channels = Le16(body + 2);
  format->blockAlign = Le16(body + 12);
  format->bitsPerSample = Le16(body + 14);
  return true;
}
