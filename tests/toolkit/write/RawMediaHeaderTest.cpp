/*
 * Tests ReadRawMediaHeader on WAVE and AIFF headers built byte by byte in memory. The builders
 * produce a sound header by default and let a case change one property; Read then offers the bytes
 * to the reader through a bounds-checked callback. One test checks the fields taken from good
 * headers, the other that each malformed header is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "omfi/OMToolkitWrite.h"
#include "os/os_services.h"
#include "support/TempDir.h"
#include "write/RawMediaHeader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, const char* four) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(four[i]));
}
void Le16(Bytes& b, std::uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
void Le32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
void Be16(Bytes& b, std::uint32_t v) { for (int i = 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
void Be32(Bytes& b, std::uint32_t v) { for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }

// Describes a WAVE file whose defaults form a consistent mono 16-bit header with 8 data bytes, or
// 4 frames. The claimed and the present data size are separate fields so that a file cut short can
// be built.
struct Wave {
  std::uint32_t tag = 1, channels = 1, rate = 48000, bits = 16, fmtSize = 16, dataClaimed = 8, dataPresent = 8;
  bool fmt = true, data = true, oddChunkFirst = false;
  Bytes Make() const {
    Bytes b;
    Put(b, "RIFF");
    // The form size stays 0 even in the headers that must be accepted, so the reader may not
    // depend on it.
    Le32(b, 0);
    Put(b, "WAVE");
    if (oddChunkFirst) {  // a chunk of odd size, padded
      Put(b, "LIST");
      // The size says 3 but four bytes follow. A reader that ignores the pad byte would look for
      // the next chunk one byte too early.
      Le32(b, 3);
      b.insert(b.end(), {1, 2, 3, 0});
    }
    if (fmt) {
      Put(b, "fmt ");
      Le32(b, fmtSize);
      Le16(b, tag);
      Le16(b, channels);
      Le32(b, rate);
      Le32(b, rate * channels * ((bits + 7) / 8));
      Le16(b, channels * ((bits + 7) / 8));
      Le16(b, bits);
      // A larger fmtSize adds zeros, but a smaller one removes nothing: with 14, the chunk claims
      // 14 bytes while 16 are written.
      b.resize(b.size() + (fmtSize > 16 ? fmtSize - 16 : 0), 0);
    }
    if (data) {
      Put(b, "data");
      Le32(b, dataClaimed);
      b.resize(b.size() + dataPresent, 0);
    }
    return b;
  }
};

// An AIFF form with a COMM chunk; `rate` is the 80-bit number's ten bytes.
Bytes Aiff(const char* formType, std::uint32_t channels, std::uint32_t frames, std::uint32_t bits, Bytes rate,
           std::uint32_t commSize = 18) {
  Bytes b;
  Put(b, "FORM");
  Be32(b, 0);
  Put(b, formType);
  Put(b, "COMM");
  Be32(b, commSize);
  Be16(b, channels);
  Be32(b, frames);
  Be16(b, bits);
  b.insert(b.end(), rate.begin(), rate.end());
  if (commSize >= 22) Put(b, "NONE");  // an AIFC form names its compression
  // The COMM body starts at offset 20, after the form header and the chunk header. With commSize
  // 38 it holds 22 bytes so far and gains 16 zeros. With 16 it already holds 18, so nothing is
  // added and only the claimed size is short.
  b.resize(b.size() + (commSize > b.size() - 20 ? commSize - (b.size() - 20) : 0), 0);
  return b;
}

const Bytes k44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

bool Read(const Bytes& bytes, RawMediaHeader* h) {
  return ReadRawMediaHeader(
      [&](std::uint64_t at, void* out, std::size_t n) {
        // Testing the offset first keeps the subtraction from wrapping, and no sum of offset and
        // length is formed that could overflow.
        if (at > bytes.size() || n > bytes.size() - at) return false;
        std::memcpy(out, bytes.data() + at, n);
        return true;
      },
      bytes.size(), h);
}

TEST(RawMediaHeader, WellFormedHeadersDescribeTheirMedia) {
  Wave odd;
  odd.oddChunkFirst = true;
  odd.channels = 2;
  odd.dataClaimed = 4000;
  // Two channels of 16 bits take 4 bytes a frame, so 400 bytes give the expected 100 frames, not
  // the 1000 that the claimed 4000 would give.
  odd.dataPresent = 400;  // cut short: the frames present count
  struct Case {
    const char* name;
    Bytes bytes;
    bool wave;
    std::uint16_t channels, bits;
    std::int32_t rate;
    std::uint64_t frames;
  };
  const Case cases[] = {
      {"WAVE after a padded chunk, cut short", odd.Make(), true, 2, 16, 48000, 100},
      {"AIFC stereo 24 bits", Aiff("AIFC", 2, 1000, 24, k44100, 38), false, 2, 24, 44100, 1000},
      {"AIFF mono 16 bits", Aiff("AIFF", 1, 7, 16, k44100), false, 1, 16, 44100, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawMediaHeader h;
    ASSERT_TRUE(Read(c.bytes, &h));
    EXPECT_EQ(h.wave, c.wave);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.bitsPerSample, c.bits);
    EXPECT_EQ(h.sampleRate.numerator, c.rate);
    EXPECT_EQ(h.sampleRate.denominator, 1);
    EXPECT_EQ(h.frames, c.frames);
  }
}

TEST(RawMediaHeader, MalformedHeadersAreRefused) {
  auto wave = [](auto edit) {
    Wave w;
    edit(w);
    return w.Make();
  };
  const Bytes notWave = [] {
    Bytes b = Wave{}.Make();
    std::memcpy(&b[8], "AVI ", 4);
    return b;
  }();
  // The JUNK body starts at offset 20, and its odd size with the pad byte is exactly 2^32. In
  // 32-bit arithmetic the skip would wrap to 0 and land on the valid format chunk copied in at 20,
  // so the reader would wrongly accept the file.
  const Bytes hugeChunk = [] {
    Bytes b;
    Put(b, "RIFF");
    Le32(b, 0);
    Put(b, "WAVE");
    Put(b, "JUNK");
    Le32(b, 0xFFFFFFFF);
    const Bytes rest = Wave{}.Make();
    b.insert(b.end(), rest.begin() + 12, rest.end());
    return b;
  }();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"cut inside the form header", [] {
         Bytes b = Wave{}.Make();
         b.resize(10);
         return b;
       }()},
      {"RIFF of another form", notWave},
      {"no format chunk", wave([](Wave& w) { w.fmt = false; })},
      {"no data chunk", wave([](Wave& w) { w.data = false; })},
      {"format chunk too short", wave([](Wave& w) { w.fmtSize = 14; })},
      {"floating-point samples", wave([](Wave& w) { w.tag = 3; })},
      {"no channels", wave([](Wave& w) { w.channels = 0; })},
      {"65 channels", wave([](Wave& w) { w.channels = 65; })},
      {"no bits", wave([](Wave& w) { w.bits = 0; })},
      {"40 bits", wave([](Wave& w) { w.bits = 40; })},
      {"rate 0", wave([](Wave& w) { w.rate = 0; })},
      {"format chunk behind a chunk larger than the file", hugeChunk},
      {"COMM cut short", Aiff("AIFF", 1, 7, 16, k44100, 16)},
      {"negative rate", Aiff("AIFF", 1, 7, 16, {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})},
      {"infinite rate", Aiff("AIFF", 1, 7, 16, {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0})},
      {"zero rate", Aiff("AIFF", 1, 7, 16, Bytes(10, 0))},
      {"AIFF of another form", Aiff("8SVX", 1, 7, 16, k44100)},
      {"compressed AIFC", [] {
         Bytes b = Aiff("AIFC", 1, 7, 16, k44100, 38);
         // Offset 38 is 20 plus the 18 bytes of fixed COMM fields, where Aiff put "NONE".
         std::memcpy(&b[38], "ima4", 4);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    RawMediaHeader h;
    EXPECT_FALSE(Read(c.bytes, &h)) << c.name;
  }
}


}  // namespace
