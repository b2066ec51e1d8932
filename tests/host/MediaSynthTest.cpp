// Source files the runner synthesises: exact header bytes and samples.
#include <gtest/gtest.h>

#include "refhost/MediaSynth.h"

namespace {

using refhost::SynthRequest;

// Synthesises whole source files in memory and checks them at fixed byte offsets. LE and BE read
// an unsigned field of n bytes, at most four, in the byte order of WAVE and of AIFF. They widen
// through unsigned char, since a byte such as 0xAC could otherwise turn negative and spoil the
// higher bits. The offsets follow from the chunks before them, so a change to a model moves all
// the later ones.
std::uint32_t LE(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::uint32_t BE(const std::string& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The override of 7 cannot be mistaken for the real frame size, which is 2 channels of 2 bytes, or
// 4.
TEST(MediaSynthTest, WaveHeaderCarriesExtraChunksAndBlockAlignOverride) {
  SynthRequest model;
  model.bits = 16;
  model.channels = 2;
  model.frames = 3;
  model.chunksBeforeFmt = {"LIST", "junk"};
  model.blockAlign = 7;
  std::string b = refhost::SynthesiseSourceBytes(model, 44100);
  // The terms are the RIFF header, two extra chunks of 8 + 4 bytes, the format chunk of 8 + 16,
  // the data header and 3 frames of 4 bytes: 80 in all, so the RIFF size field holds 72.
  ASSERT_EQ(b.size(), 12u + 2 * 12 + 24 + 8 + 12);
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  EXPECT_EQ(LE(b, 4, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 4), "WAVE");
  EXPECT_EQ(b.substr(12, 4), "LIST");
  EXPECT_EQ(LE(b, 16, 4), 4u);
  EXPECT_EQ(b.substr(24, 4), "junk");
  std::size_t fmt = 36;
  EXPECT_EQ(b.substr(fmt, 4), "fmt ");
  EXPECT_EQ(LE(b, fmt + 8, 2), 1u);       // PCM
  EXPECT_EQ(LE(b, fmt + 10, 2), 2u);      // channels
  EXPECT_EQ(LE(b, fmt + 12, 4), 44100u);  // rate
  // The byte rate comes from the real frame size, 44100 * 4, and ignores the block alignment
  // override.
  EXPECT_EQ(LE(b, fmt + 16, 4), 44100u * 4);
  EXPECT_EQ(LE(b, fmt + 20, 2), 7u);      // the override
  EXPECT_EQ(LE(b, fmt + 22, 2), 16u);
  std::size_t data = fmt + 24;
  EXPECT_EQ(b.substr(data, 4), "data");
  EXPECT_EQ(LE(b, data + 4, 4), 12u);
  // Frame 2, channel 1: little-endian, signed.
  auto sample = static_cast<std::int16_t>(LE(b, data + 8 + 2 * 4 + 2, 2));
  EXPECT_EQ(sample, refhost::SynthSample(2, 1, 16));
  // If both channels held the same value, the check above would pass with the channels swapped.
  EXPECT_NE(refhost::SynthSample(2, 0, 16), refhost::SynthSample(2, 1, 16));
}

TEST(MediaSynthTest, WaveChunksOfGivenSizesBeforeTheFormatAndTheData) {
  SynthRequest model;
  model.frames = 1;
  // A number after the colon sets the body size; a name alone gets 4 bytes. Here 8 + 3 + 1 pad
  // byte moves the format chunk from 12 to 24, while the size field still says 3.
  model.chunksBeforeFmt = {"bext:3"};
  model.chunksBeforeData = {"fact", "JUNK:0"};
  std::string b = refhost::SynthesiseSourceBytes(model, 48000);
  EXPECT_EQ(b.substr(12, 4), "bext");
  EXPECT_EQ(LE(b, 16, 4), 3u);
  EXPECT_EQ(b.substr(24, 4), "fmt ");  // after the odd body and its pad byte
  EXPECT_EQ(b.substr(48, 4), "fact");
  EXPECT_EQ(b.substr(60, 4), "JUNK");
  EXPECT_EQ(LE(b, 64, 4), 0u);
  EXPECT_EQ(b.substr(68, 4), "data");
  EXPECT_EQ(LE(b, 4, 4), b.size() - 8);
  for (const char* bad : {"bext:", "bext:x", "bext:99999999"}) {
    model.chunksBeforeData = {bad};
    EXPECT_THROW(refhost::SynthesiseSourceBytes(model, 48000), std::invalid_argument) << bad;
  }
}

TEST(MediaSynthTest, AiffAndAifcHeadersAndBigEndianSamples) {
  SynthRequest model;
  model.format = "aif";
  model.bits = 24;
  model.channels = 1;
  model.frames = 5;
  // The model's own rate wins over the 48000 passed as the fallback.
  model.sampleRate = 44100;
  std::string b = refhost::SynthesiseSourceBytes(model, 48000);
  EXPECT_EQ(b.substr(0, 4), "FORM");
  EXPECT_EQ(BE(b, 4, 4), b.size() - 8);
  EXPECT_EQ(b.substr(8, 8), "AIFFCOMM");
  EXPECT_EQ(BE(b, 16, 4), 18u);
  EXPECT_EQ(BE(b, 20, 2), 1u);
  EXPECT_EQ(BE(b, 22, 4), 5u);
  EXPECT_EQ(BE(b, 26, 2), 24u);
  EXPECT_EQ(b.substr(28, 10), std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));  // 44100 as 80-bit
  EXPECT_EQ(b.substr(38, 4), "SSND");
  // The 8 bytes are the offset and block size fields ahead of the samples, and 15 is 5 frames of 3
  // bytes. The pad byte is not counted here but is part of the FORM size.
  EXPECT_EQ(BE(b, 42, 4), 8u + 15u);
  // Samples start at 54 and frame 2 lies 6 bytes on. Shifting up and back by 8 extends the sign:
  // 0xFFFFFE becomes -2, not 16777214.
  std::int32_t third = static_cast<std::int32_t>(BE(b, 54 + 6, 3) << 8) >> 8;
  EXPECT_EQ(third, refhost::SynthSample(2, 0, 24));
  EXPECT_EQ(b.size() % 2, 0u);  // the odd data length is padded

  model.format = "aifc";
  model.sampleRate = 48000;
  std::string c = refhost::SynthesiseSourceBytes(model, 44100);
  EXPECT_EQ(c.substr(8, 8), "AIFCFVER");
  EXPECT_EQ(BE(c, 20, 4), 0xA2805140u);
  EXPECT_EQ(c.substr(24, 4), "COMM");
  // The name takes 16 bytes: a length byte, 14 characters and a pad.
  EXPECT_EQ(BE(c, 28, 4), 18u + 4 + 16);  // + compression type and its padded name
  EXPECT_EQ(c.substr(40, 2), std::string("\x40\x0E", 2));
  EXPECT_EQ(BE(c, 42, 2), 0xBB80u);  // 48000
  EXPECT_EQ(c.substr(50, 4), "NONE");
  EXPECT_EQ(c.substr(54, 15), std::string("\x0Enot compressed", 15));
}

TEST(MediaSynthTest, RefusesWhatItCannotWrite) {
  struct Case {
    const char* format;
    std::int32_t bits, channels;
    std::int64_t frames;
    std::int32_t rate = 48000;
  };
  // In the last case a frame is 64 * 4 = 256 bytes, so 16777216 frames make 4294967296 bytes, one
  // more than 32 bits hold.
  const Case cases[] = {
      {"wav", 12, 1, 1},
      {"aif", 16, 0, 1},
      {"mp3", 16, 1, 1},
      {"wav", 16, 1, -1},
      {"wav", 16, 1, 1, 0},
      {"aif", 16, 1, 1, -48000},
      {"wav", 16, 2, 1, 2147483647},             // the bytes a second overflow 32 bits
      {"aifc", 24, 2, 1000000000000},            // far past a 32-bit chunk: refused, not allocated
      {"wav", 32, 64, 0xFFFFFFFFll / 256 + 1},   // just past it
  };
  for (const Case& c : cases) {
    SynthRequest model;
    model.format = c.format;
    model.bits = c.bits;
    model.channels = c.channels;
    model.frames = c.frames;
    // SynthRefusal and the synthesiser must agree, so each case is put to both.
    EXPECT_TRUE(refhost::SynthRefusal(model, c.rate)) << c.format << c.bits << " " << c.frames << " " << c.rate;
    EXPECT_THROW(refhost::SynthesiseSourceBytes(model, c.rate), std::invalid_argument) << c.format << c.bits;
  }
  // The largest WAVE byte rate that fits is written exactly.
  SynthRequest fits;
  fits.bits = 8;
  fits.frames = 1;
  fits.sampleRate = 2147483647;
  fits.channels = 2;
  std::string b = refhost::SynthesiseSourceBytes(fits, 48000);
  // Two channels of one byte at 2147483647 Hz give 4294967294, one below the 32-bit limit.
  EXPECT_EQ(LE(b, 28, 4), 4294967294u);
}

}  // namespace
