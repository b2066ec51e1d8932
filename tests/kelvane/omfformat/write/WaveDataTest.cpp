/*
 * Checks the walk over a WAVE file's chunks against files built in memory. Small helpers assemble
 * a file from chunks whose claimed size and actual body can differ, which gives the truncated and
 * oversized cases. The code under test reads through a callback that refuses any range outside the
 * string, as a read past a file's end would fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kelvane/omfformat/write/WaveData.h"

namespace {

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// The claimed size goes in the header and the other is the number of body bytes written. Claiming
// 3 with 4 present gives an odd chunk and its pad byte.
std::string Chunk(const char* id, std::uint32_t claimed, std::size_t present) {
  return std::string(id, 4) + Le32(claimed) + std::string(present, 'x');
}

// The RIFF size counts the four letters of WAVE as well as the chunks.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks; }

struct Found {
  bool ok = false;
  std::uint64_t offset = 0, bytes = 0;
};

Found Find(const std::string& file) {
  Found f;
  f.ok = FindWaveData(
      [&](std::uint64_t at, void* data, std::size_t n) {
        // The position is checked first, so the subtraction cannot wrap below zero.
        if (at > file.size() || n > file.size() - at) return false;
        std::memcpy(data, file.data() + at, n);
        return true;
      },
      file.size(), &f.offset, &f.bytes);
  return f;
}

TEST(WaveData, FindsTheDataChunkOrRefuses) {
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    // The offset is that of the data body. In the plain case it is 12 for the RIFF header, 24 for
    // the format chunk and 8 for the data header, 44 in all; a LIST of 3 bytes plus padding adds
    // 12 and gives 56.
    std::uint64_t offset, bytes;
  } cases[] = {
      {"plain", Riff(Chunk("fmt ", 16, 16) + Chunk("data", 8, 8)), true, 44, 8},
      {"odd chunk padded", Riff(Chunk("LIST", 3, 4) + Chunk("fmt ", 16, 16) + Chunk("data", 4, 4)), true, 56, 4},
      {"data claims more than the file holds", Riff(Chunk("fmt ", 16, 16) + Chunk("data", 1000, 10)), true, 44, 10},
      {"data chunk header only", Riff(Chunk("data", 0, 0)), true, 20, 0},
      {"no data chunk", Riff(Chunk("fmt ", 16, 16)), false, 0, 0},
      {"chunk reaching past the end", Riff(Chunk("fmt ", 0xFFFFFFF0u, 16) + Chunk("data", 4, 4)), false, 0, 0},
      {"cut inside a chunk header", Riff(Chunk("fmt ", 16, 16)) + "da", false, 0, 0},
      {"not RIFF", "RIFX" + Le32(12) + "WAVE" + Chunk("data", 4, 4), false, 0, 0},
      {"not WAVE", "RIFF" + Le32(12) + "AVI " + Chunk("data", 4, 4), false, 0, 0},
      {"shorter than a header", "RIFF", false, 0, 0},
      {"empty", "", false, 0, 0},
  };
  for (const Case& c : cases) {
    const Found f = Find(c.file);
    EXPECT_EQ(f.ok, c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(f.offset, c.offset) << c.name;
    EXPECT_EQ(f.bytes, c.bytes) << c.name;
  }
}

std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// channels, sample rate, byte rate, block alignment, bits
std::string FmtBody(std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits) {
  // Sixteen bytes, starting with format tag 1 for PCM. Two channels of 24 bits have a block
  // alignment of 6, so the byte rate is 288000.
  return Le16(1) + Le16(channels) + Le32(48000) + Le32(48000u * blockAlign) + Le16(blockAlign) + Le16(bits);
}

TEST(WaveData, FormatChunkOfTheWalk) {
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    WaveFormat format;
  } cases[] = {
      {"stereo 24 bits", Riff("fmt " + Le32(16) + FmtBody(2, 6, 24)), true, {2, 6, 24}},
      {"after an odd chunk, padded", Riff(Chunk("LIST", 3, 4) + "fmt " + Le32(16) + FmtBody(1, 2, 16)), true, {1, 2, 16}},
      {"body cut short", Riff("fmt " + Le32(16) + FmtBody(1, 2, 16).substr(0, 15)), false, {}},
      {"no format chunk", Riff(Chunk("data", 4, 4)), false, {}},
  };
  for (const Case& c : cases) {
    const WaveByteReader read = [&](std::uint64_t at, void* data, std::size_t n) {
      if (at > c.file.size() || n > c.file.size() - at) return false;
      std::memcpy(data, c.file.data() + at, n);
      return true;
    };
    WaveFormat format;
    // Stays false when the walk meets no format chunk.
    bool ok = false;
    // Returning true moves the walk on to the next chunk; false ends it once the format chunk has
    // been tried.
    WalkWaveChunks(read, c.file.size(), [&](const WaveChunk& chunk) {
      if (std::memcmp(chunk.id, "fmt ", 4) != 0) return true;
      ok = ReadWaveFormat(read, c.file.size(), chunk, &format);
      return false;
    });
    EXPECT_EQ(ok, c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(format.channels, c.format.channels) << c.name;
    EXPECT_EQ(format.blockAlign, c.format.blockAlign) << c.name;
    EXPECT_EQ(format.bitsPerSample, c.format.bitsPerSample) << c.name;
  }
}

}  // namespace
