#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AifBytes.h"
#include "Kelvane/AIFformat.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using aif::Be32;

struct Closer {
  void operator()(CAIFFormat* f) const {
    if (f) f->Close();
    delete f;
  }
};
using AifPtr = std::unique_ptr<CAIFFormat, Closer>;

mediaMetrics Metrics(std::uint32_t samples, std::uint16_t bits, std::uint32_t channels, std::uint32_t rate) {
  mediaMetrics m;
  m.nSamples = samples;
  m.nBitsPerSample = bits;
  m.nBytesPerSample = static_cast<std::uint16_t>(bits / 8);
  m.nChannels = channels;
  m.nSampleRate = rate;
  return m;
}

// Distinct bytes for every position, so a sample read from the wrong place shows.
std::string Pattern(std::size_t bytes, unsigned seed = 1) {
  std::string out(bytes, '\0');
  std::uint32_t x = seed * 2654435761u + 12345u;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(AifFormat, WritesTheFixedAifcHeader) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("header.aif");
  mediaMetrics m = Metrics(88200, 16, 2, 44100);
  {
    AifPtr f(CreateAIFFfile(path.c_str(), &m));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bValid, 1u);
    EXPECT_EQ(f->nDataOffset, 86u);
    std::string first = "\x12\x34\x56\x78";
    ASSERT_EQ(f->WriteSamples(2, first.data(), 0), kAifOk);
  }
  std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 90u);  // the header is not rewritten: only what was written is there
  std::string expected =
      std::string("FORM") + Be32(176400 + 78) + "AIFCFVER" + Be32(4) + Be32(0xA2805140u) + "COMM" + Be32(38) +
      aif::Be16(2) + Be32(44100) + aif::Be16(16) + std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10) + "NONE" +
      std::string("\x0Eno compression\0", 16) + "SSND" + Be32(176400 + 8) + Be32(0) + Be32(0) + "\x12\x34\x56\x78";
  EXPECT_EQ(Hex(file), Hex(expected));
  EXPECT_EQ(Hex(file.substr(4, 4)), "00 02 B1 5E");
  EXPECT_EQ(Hex(file.substr(34, 4)), "00 00 AC 44");
  EXPECT_EQ(Hex(file.substr(74, 4)), "00 02 B1 18");
}

TEST(AifFormat, SamplesLandAtTheirIndex) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("index.aif");
  mediaMetrics m = Metrics(40, 24, 1, 48000);
  AifPtr f(CreateAIFFfile(path.c_str(), &m));
  ASSERT_TRUE(f);
  std::string block = Pattern(30);
  ASSERT_EQ(f->WriteSamples(10, block.data(), 5), kAifOk);
  ASSERT_EQ(f->WriteSamples(0, block.data(), 1000000), kAifOk);  // nothing to write is no error
  f.reset();
  std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 86u + 15 + 30);
  EXPECT_EQ(file.substr(86 + 15), block);
  EXPECT_EQ(file.substr(86, 15), std::string(15, '\0'));
}

// Samples filled in place in the writer's block land as written ones do, across blocks and after
// a write elsewhere, and room given back unfilled never reaches the file; the room set aside
// ahead of the file is given back when it closes.
TEST(AifFormat, SamplesFilledInPlaceLandLikeWrittenOnes) {
  LogCapture log;
  TempDir dir;
  const std::string path = dir.File("room.aif");
  const std::uint32_t samples = 3 * 1024 * 1024 / 2 + 77;  // past several blocks, a cut block at the end
  const std::string data = Pattern(std::size_t{samples} * 2, 3);
  mediaMetrics m = Metrics(samples, 16, 2, 48000);
  {
    AifPtr f(CreateAIFFfile(path.c_str(), &m));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->SampleRoom(1024 * 1024, 0), nullptr);  // more than a block is never handed out
    const std::uint32_t step = 4096;
    for (std::uint32_t index = 0, turn = 0; index < samples; index += step, ++turn) {
      const std::uint32_t count = std::min(step, samples - index);
      if (turn % 3 == 2) {
        ASSERT_EQ(f->WriteSamples(count, data.data() + std::size_t{index} * 2, index), kAifOk);
      } else {
        // More room than is filled, as a read that comes back short leaves it.
        std::uint8_t* room = f->SampleRoom(count + 50, index);
        ASSERT_NE(room, nullptr) << index;
        std::memcpy(room, data.data() + std::size_t{index} * 2, std::size_t{count} * 2);
        f->ReturnRoom(50);
      }
      // A write elsewhere puts out what the block holds first.
      if (turn == 5) {
        ASSERT_EQ(f->WriteSamples(2, data.data() + 20, 10), kAifOk);
      }
    }
    ASSERT_EQ(f->Close(), kAifOk);
  }
  const std::string file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 86u + data.size());
  EXPECT_TRUE(file.substr(86) == data);
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, file.size() + 65536);
#endif
}

TEST(AifFormat, TwentyFourBitRoundTripAcrossBlockBoundaries) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("round.aif");
  const std::uint32_t samples = 2 * 7919;  // stereo, a prime number of frames
  const std::string data = Pattern(samples * 3, 7);
  mediaMetrics m = Metrics(samples, 24, 2, 96000);
  {
    AifPtr f(CreateAIFFfile(path.c_str(), &m));
    ASSERT_TRUE(f);
    // Written back to front in blocks that end in the middle of frames.
    const std::uint32_t block = 333;
    for (std::uint32_t end = samples; end > 0;) {
      std::uint32_t start = end > block ? end - block : 0;
      ASSERT_EQ(f->WriteSamples(end - start, data.data() + start * 3, start), kAifOk);
      end = start;
    }
  }
  for (std::uint32_t block : {1u, 1000u, 4097u, samples + 10}) {
    AifPtr f(OpenAIFFfile(path.c_str()));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->nTotalSamples, samples);
    EXPECT_EQ(f->nFrames, samples / 2);
    EXPECT_EQ(f->nChannels, 2);
    EXPECT_EQ(f->nBitsPerSample, 24);
    EXPECT_EQ(f->nSampleRate, 96000u);
    std::string back;
    std::vector<char> buffer(block * 3);
    for (std::uint32_t index = 0;; index += block) {
      std::uint32_t got = 99;
      ASSERT_EQ(f->ReadSamples(block, buffer.data(), index, &got), kAifOk);
      back.append(buffer.data(), got * 3);
      if (got < block) break;
    }
    EXPECT_EQ(back == data, true) << "block " << block;
  }
}

TEST(AifFormat, ReadsOfAnOpenedFile) {
  LogCapture log;
  TempDir dir;
  // A plain AIFF file whose sound data is followed by another chunk.
  const std::string samples = Pattern(40);
  std::string path = dir.File("plain.aiff");
  ASSERT_TRUE(WriteWholeFile(
      path, aif::Form("AIFF", aif::Comm(2, 10, 16, 44100) + aif::Ssnd(samples, 4) + aif::Chunk("ANNO", "after"))));
  AifPtr f(OpenAIFFfile(path.c_str()));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->nTotalSamples, 20u);
  EXPECT_EQ(f->nSampleRate, 44100u);
  std::vector<char> buffer(100, 'x');
  std::uint32_t got = 0;
  // The offset field moves the first sample; a read past the data gives fewer samples, never the next chunk.
  ASSERT_EQ(f->ReadSamples(25, buffer.data(), 15, &got), kAifOk);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(buffer.data(), 10), samples.substr(30, 10));
  ASSERT_EQ(f->ReadSamples(4, buffer.data(), 20, &got), kAifOk);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(f->ReadSamples(4, buffer.data(), 0xFFFFFFFFu, &got), kAifOk);
  EXPECT_EQ(got, 0u);
  // An opened object cannot be opened again; after Close it takes no more samples.
  EXPECT_EQ(f->Open(), kAifFailure);
  EXPECT_EQ(f->Close(), kAifOk);
  EXPECT_EQ(f->Close(), kAifOk);
  EXPECT_EQ(f->ReadSamples(4, buffer.data(), 0, &got), kAifFailure);
  EXPECT_EQ(f->WriteSamples(4, buffer.data(), 0), kAifFailure);
}

TEST(AifFormat, HeaderVariantsThatParse) {
  struct Case {
    const char* name;
    std::string file;
    std::uint32_t parse;  // ReadHeader's result
    std::uint32_t frames;
    std::uint64_t dataOffset;
  };
  const std::string frames1000 = std::string(4000, '\x11');
  const Case cases[] = {
      {"frames taken from the data", aif::Form("AIFF", aif::Comm(2, 0, 16, 44100) + aif::Ssnd(frames1000)),
       kAifFramesFromData, 1000, 12 + 26 + 16},
      {"odd chunk followed by its pad byte",
       aif::Form("AIFC", aif::Chunk("FVER", Be32(0xA2805140u)) + aif::Chunk("NAME", "odd") +
                             aif::CommAifc(1, 2, 8, 48000) + aif::Ssnd("ab")),
       kAifOk, 2, 12 + 12 + 12 + 46 + 16},
      {"SSND before COMM", aif::Form("AIFF", aif::Ssnd("abcd") + aif::Comm(1, 2, 16, 44100)), kAifOk, 2, 12 + 16},
      {"empty sound data", aif::Form("AIFF", aif::Comm(1, 0, 16, 44100) + aif::Ssnd("")), kAifOk, 0, 12 + 26 + 16},
      // An unfinished recording: the header promises 1000 frames, the file holds 300.
      {"sound data cut short of its chunk size",
       aif::Form("AIFF", aif::Comm(1, 1000, 16, 44100) + aif::Chunk("SSND", Be32(0) + Be32(0) + std::string(600, 'x'), 2008)),
       kAifOk, 1000, 12 + 26 + 16},
  };
  LogCapture log;
  TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.File("variant.aif");
    ASSERT_TRUE(WriteWholeFile(path, c.file));
    CAIFFormat f(path.c_str());
    ASSERT_TRUE(f.m_pAIFFile->OpenExisting()) << c.name;
    EXPECT_EQ(f.ReadHeader(), c.parse) << c.name;
    EXPECT_EQ(f.nFrames, c.frames) << c.name;
    EXPECT_EQ(f.nDataOffset, c.dataOffset) << c.name;
    f.Close();
    AifPtr opened(OpenAIFFfile(path.c_str()));
    ASSERT_TRUE(opened) << c.name;
    EXPECT_EQ(opened->nTotalSamples, opened->nChannels * c.frames) << c.name;
    // Reads end with the samples the file holds.
    std::vector<char> buffer(4 * 2000);
    std::uint32_t got = 0;
    ASSERT_EQ(opened->ReadSamples(2000, buffer.data(), 0, &got), kAifOk) << c.name;
    EXPECT_EQ(got, std::min<std::uint64_t>(opened->nTotalSamples, (c.file.size() - c.dataOffset) / opened->BytesPerSample()))
        << c.name;
  }
}

TEST(AifFormat, CreationRefusals) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("refused.aif");
  struct Case {
    const char* name;
    mediaMetrics m;
  };
  mediaMetrics noBits = Metrics(10, 0, 1, 44100);
  mediaMetrics noRate = Metrics(10, 16, 1, 0);
  mediaMetrics noChannels = Metrics(10, 16, 0x10000, 44100);  // only the low 16 bits count
  // 24-bit samples whose data no 32-bit size field can describe: refused, not wrapped.
  mediaMetrics tooLarge = Metrics(0x55555555u, 24, 1, 44100);
  const Case cases[] = {{"no bits", noBits}, {"no rate", noRate}, {"no channels", noChannels}, {"too large", tooLarge}};
  ASSERT_TRUE(WriteWholeFile(path, "keep"));
  for (const auto& c : cases) {
    EXPECT_EQ(CreateAIFFfile(path.c_str(), &c.m), nullptr) << c.name;
    EXPECT_EQ(ReadWholeFile(path), "keep") << c.name;  // refused before the old file is touched
  }
  EXPECT_NE(log.LogText().find("do not fit an AIFC file"), std::string::npos);

  // The largest sound that fits is accepted, and samples beyond the format's reach are refused.
  mediaMetrics largest = Metrics((0xFFFFFFFFu - 78) / 3, 24, 1, 44100);
  AifPtr f(CreateAIFFfile(path.c_str(), &largest));
  ASSERT_TRUE(f);
  char three[3] = {1, 2, 3};
  EXPECT_EQ(f->WriteSamples(1, three, 0x7FFFFFFFu), kAifFailure);
  EXPECT_EQ(f->WriteSamples(1, three, 0), kAifOk);

  // A second InitWrite on the same object is refused.
  EXPECT_EQ(f->InitWrite(path.c_str(), &largest), kAifFailure);
  EXPECT_EQ(CreateAIFFfile(dir.File("no-such-folder/x.aif").c_str(), &largest), nullptr);
  EXPECT_EQ(OpenAIFFfile(dir.File("missing.aif").c_str()), nullptr);
}

TEST(AifFormat, PositionsBeyond2And4GiBAreReached) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("large.aif");
  const std::uint32_t samples = (0xFFFFFFFFu - 78) / 3;  // the largest 24-bit sound a header can describe
  mediaMetrics m = Metrics(samples, 24, 1, 48000);
  struct Placed {
    std::uint32_t index;
    std::string bytes;
  };
  // Just past 2^31 and past 2^32 bytes, and the last sample; a 32-bit position would wrap into the header.
  const Placed placed[] = {{0x2AAAAAABu, "\x01\x02\x03"}, {0x55555500u, "\x04\x05\x06"}, {samples - 1, "\x07\x08\x09"}};
  {
    AifPtr f(CreateAIFFfile(path.c_str(), &m));
    ASSERT_TRUE(f);
    for (const auto& p : placed) ASSERT_EQ(f->WriteSamples(1, p.bytes.data(), p.index), kAifOk) << p.index;
  }
  AifPtr f(OpenAIFFfile(path.c_str()));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->nTotalSamples, samples);
  for (const auto& p : placed) {
    char got[6] = {};
    std::uint32_t read = 0;
    ASSERT_EQ(f->ReadSamples(2, got, p.index, &read), kAifOk) << p.index;
    EXPECT_EQ(read, p.index == samples - 1 ? 1u : 2u) << p.index;
    EXPECT_EQ(std::string(got, 3), p.bytes) << p.index;
  }
  char header[4] = {};
  std::uint32_t read = 0;
  ASSERT_EQ(f->m_pAIFFile->ReadBytesAt(0, header, 4, &read), kAifOk);
  EXPECT_EQ(std::string(header, 4), "FORM");
}

// A host or a file that gives no path, no description or no samples gets a refusal, never an
// abort of the editor.
TEST(AifFormat, MissingArgumentsAreRefused) {
  LogCapture log;
  TempDir dir;
  mediaMetrics m = Metrics(10, 16, 1, 44100);
  EXPECT_EQ(CreateAIFFfile(nullptr, &m), nullptr);
  EXPECT_EQ(CreateAIFFfile(dir.File("a.aif").c_str(), nullptr), nullptr);
  EXPECT_EQ(OpenAIFFfile(nullptr), nullptr);
  EXPECT_EQ(OpenAIFFfile(""), nullptr);
  EXPECT_EQ(CAIFFormat("").Open(), kAifFailure);
  EXPECT_EQ(CAIFFormat(nullptr).Open(), kAifFailure);
  AifPtr f(CreateAIFFfile(dir.File("a.aif").c_str(), &m));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->WriteSamples(1, nullptr, 0), kAifFailure);
}

TEST(AifFormat, ExtendedNumbers) {
  struct Case {
    double value;
    const char* bytes;
  };
  const Case exact[] = {
      {44100.0, "40 0E AC 44 00 00 00 00 00 00"}, {48000.0, "40 0E BB 80 00 00 00 00 00 00"},
      {96000.0, "40 0F BB 80 00 00 00 00 00 00"}, {1.0, "3F FF 80 00 00 00 00 00 00 00"},
      {-2.5, "C0 00 A0 00 00 00 00 00 00 00"},    {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {22050.5, "40 0D AC 45 00 00 00 00 00 00"},
  };
  for (const auto& c : exact) {
    unsigned char b[10];
    DoubleToExtended80(c.value, b);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(b), 10)), c.bytes) << c.value;
    EXPECT_EQ(Extended80ToDouble(b), c.value) << c.value;
  }
  unsigned char b[10];
  DoubleToExtended80(-HUGE_VAL, b);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(b), 10)), "FF FF 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Extended80ToDouble(b), -HUGE_VAL);
  DoubleToExtended80(std::nan(""), b);
  EXPECT_EQ(b[0] & 0x7F, 0x7F);
  EXPECT_EQ(b[1], 0xFF);
  const unsigned char negativeZero[10] = {0x80};
  EXPECT_TRUE(std::signbit(Extended80ToDouble(negativeZero)));
  const unsigned char tiny[10] = {0x00, 0x00, 0x80};  // far below the smallest double
  EXPECT_EQ(Extended80ToDouble(tiny), 0.0);
}

}  // namespace
