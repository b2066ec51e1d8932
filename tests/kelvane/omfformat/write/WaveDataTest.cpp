/*
 * Composes small WAVE files as strings and checks what the chunk walk and the layout's derived
 * values make of them. ReadWaveLayout sees a file only through a reader lambda over the string and
 * a size. One test walks good and damaged files; the other fills a WaveLayout by hand, so its
 * channel and frame arithmetic is checked without a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kelvane/omfformat/write/WaveData.h"

namespace {

// Braces pick the initializer-list constructor, so 0x1234 becomes the bytes 34 12; parentheses
// would take the first value as a repeat count.
std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A chunk that claims `claimed` bytes and carries `present` (a pad byte is the caller's to add).
std::string Chunk(const char* id, std::uint32_t claimed, std::size_t present) {
  // `claimed` goes only into the size field and `present` only sets the body length, so they can
  // disagree: Chunk("data", 9, 10) is 8 header bytes, 9 of data and 1 pad.
  return std::string(id, 4) + Le32(claimed) + std::string(present, 'x');
}

// The size counts "WAVE" and the chunks but not the 8 bytes before it; text appended to the result
// lies beyond it.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks; }

// With the default size this is 24 bytes, which puts the plain case's samples at 12 + 24 + 8 = 44.
std::string Fmt(std::uint16_t channels, std::uint16_t blockAlign, std::uint16_t bits, std::uint32_t rate = 48000,
                std::uint32_t size = 16) {
  std::string body = Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
  body.resize(size, '\0');  // an extensible format chunk carries more than the first 16 bytes
  return "fmt " + Le32(size) + body;
}

// The lambda keeps a reference, so the string must outlive the reader.
WaveByteReader ReaderOf(const std::string& file) {
  return [&file](std::uint64_t at, void* data, std::size_t n) {
    // Testing `at` first keeps the unsigned subtraction from wrapping; a range only partly inside
    // the file fails with nothing copied.
    if (at > file.size() || n > file.size() - at) return false;
    std::memcpy(data, file.data() + at, n);
    return true;
  };
}

TEST(WaveData, LayoutFromTheWholeWalk) {
  const std::string stereo16 = Fmt(2, 4, 16);
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    WaveFormat format;
    // `offset` is the first byte after the data chunk's header. `bytes` stops at the file's end
    // while `declared` keeps the size field, hence 10 and 1000 for the data cut short.
    std::uint64_t offset, bytes, declared;
  } cases[] = {
      {"plain", Riff(stereo16 + Chunk("data", 8, 8)), true, {2, 48000, 4, 16}, 44, 8, 8},
      {"bext and LIST before the format",
       Riff(Chunk("bext", 602, 602) + Chunk("LIST", 4, 4) + stereo16 + Chunk("data", 8, 8)), true,
       {2, 48000, 4, 16}, 44 + 610 + 12, 8, 8},
      {"fact and JUNK between the format and the data",
       Riff(stereo16 + Chunk("fact", 4, 4) + Chunk("JUNK", 28, 28) + Chunk("data", 8, 8)), true,
       {2, 48000, 4, 16}, 44 + 12 + 36, 8, 8},
      {"odd sizes with their pad bytes",
       Riff(Chunk("bext", 603, 604) + Fmt(6, 18, 24, 44100) + Chunk("JUNK", 27, 28) + Chunk("data", 9, 10)), true,
       {6, 44100, 18, 24}, 12 + 612 + 24 + 36 + 8, 9, 9},
      {"extensible format of 6 channels", Riff(Fmt(6, 12, 16, 48000, 40) + Chunk("data", 24, 24)), true,
       {6, 48000, 12, 16}, 12 + 48 + 8, 24, 24},
      {"chunks after the data", Riff(stereo16 + Chunk("data", 8, 8) + Chunk("LIST", 4, 4)), true,
       {2, 48000, 4, 16}, 44, 8, 8},
      {"data before the format", Riff(Chunk("data", 8, 8) + stereo16), true, {2, 48000, 4, 16}, 20, 8, 8},
      {"the first of two format chunks", Riff(stereo16 + Fmt(1, 2, 16) + Chunk("data", 8, 8)), true,
       {2, 48000, 4, 16}, 68, 8, 8},
      {"data cut short: what the file holds, and what it claims",
       Riff(stereo16 + Chunk("data", 1000, 10)), true, {2, 48000, 4, 16}, 44, 10, 1000},
      {"no data chunk", Riff(stereo16 + Chunk("LIST", 4, 4)), false, {}, 0, 0, 0},
      {"no format chunk", Riff(Chunk("LIST", 4, 4) + Chunk("data", 8, 8)), false, {}, 0, 0, 0},
      {"format body cut short", Riff("fmt " + Le32(16) + Fmt(1, 2, 16).substr(8, 15)), false, {}, 0, 0, 0},
      {"a chunk reaching past the end hides the data",
       Riff(stereo16 + Chunk("JUNK", 0xFFFFFFF0u, 16) + Chunk("data", 8, 8)), false, {}, 0, 0, 0},
      {"cut inside a chunk header", Riff(stereo16) + "da", false, {}, 0, 0, 0},
      {"not RIFF", "RIFX" + Le32(40) + "WAVE" + stereo16 + Chunk("data", 4, 4), false, {}, 0, 0, 0},
      {"not WAVE", "RIFF" + Le32(40) + "AVI " + stereo16 + Chunk("data", 4, 4), false, {}, 0, 0, 0},
      {"shorter than a header", "RIFF", false, {}, 0, 0, 0},
      {"empty", "", false, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WaveLayout layout;
    EXPECT_EQ(ReadWaveLayout(ReaderOf(c.file), c.file.size(), &layout), c.ok) << c.name;
    // What a failed read leaves in the layout is not checked, so the failing rows hold only
    // fillers.
    if (!c.ok) continue;
    EXPECT_EQ(layout.format.channels, c.format.channels) << c.name;
    EXPECT_EQ(layout.format.sampleRate, c.format.sampleRate) << c.name;
    EXPECT_EQ(layout.format.blockAlign, c.format.blockAlign) << c.name;
    EXPECT_EQ(layout.format.bitsPerSample, c.format.bitsPerSample) << c.name;
    EXPECT_EQ(layout.dataOffset, c.offset) << c.name;
    EXPECT_EQ(layout.dataBytes, c.bytes) << c.name;
    EXPECT_EQ(layout.declaredBytes, c.declared) << c.name;
  }
}

// Frames are the declared bytes over the block alignment, rounded down: 202 / 4 gives 50. Two
// 16-bit channels need 4 bytes a frame, so an alignment of 2 counts as one channel with 200 / 2 =
// 100 frames. Alignment 0 has to give 0 frames, not a division by zero.
TEST(WaveData, ChannelsAndFramesOfALayout) {
  struct Case {
    const char* name;
    WaveFormat format;
    std::uint64_t declaredBytes;
    std::uint32_t channels;
    std::uint64_t frames;
  } cases[] = {
      {"mono 16 bits", {1, 48000, 2, 16}, 200, 1, 100},
      {"stereo 24 bits", {2, 48000, 6, 24}, 600, 2, 100},
      {"6 channels 16 bits", {6, 48000, 12, 16}, 1200, 6, 100},
      // A frame that is not whole samples of each channel is not read as interleaved channels.
      {"block alignment of one channel", {2, 48000, 2, 16}, 200, 1, 100},
      {"block alignment 0", {2, 48000, 0, 16}, 200, 1, 0},
      {"a partial last frame", {2, 48000, 4, 16}, 202, 2, 50},
  };
  for (const Case& c : cases) {
    WaveLayout layout;
    layout.format = c.format;
    layout.declaredBytes = c.declaredBytes;
    EXPECT_EQ(layout.InterleavedChannels(), c.channels) << c.name;
    EXPECT_EQ(layout.DeclaredFrames(), c.frames) << c.name;
  }
}

}  // namespace
