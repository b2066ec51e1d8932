/*
 * Builds small WAVE and AIFF headers in memory and checks what the header reader takes from them,
 * what it refuses, and how the result reaches a file mob's descriptor. The first two tests feed
 * bytes through a callback and need no file. The last two write real files and run inside a
 * toolkit session, which must be started before the media layer is initialised. One of them links
 * a raw file in a single call, the other opens it and fills the descriptor in two steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "omfi/OMToolkitWrite.h"
#include "os/os_services.h"
#include "support/TempDir.h"
#include "omfi/OMMedia.h"
#include "write/RawMediaHeader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes exactly four characters without a terminator, as chunk names need.
void Put(Bytes& b, const char* four) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(four[i]));
}
void Le16(Bytes& b, std::uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
void Le32(Bytes& b, std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
// Counting down puts the high byte first: 44100, which is 0xAC44, becomes AC 44 here and 44 AC in
// Le16.
void Be16(Bytes& b, std::uint32_t v) { for (int i = 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
void Be32(Bytes& b, std::uint32_t v) { for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }

// The defaults make a well-formed mono file, so a test can change one field and know that this
// field alone causes the outcome.
struct Wave {
  // dataClaimed goes into the chunk's size field and dataPresent is the number of bytes really
  // appended; setting them apart makes a truncated file.
  std::uint32_t tag = 1, channels = 1, rate = 48000, bits = 16, fmtSize = 16, dataClaimed = 8, dataPresent = 8;
  bool fmt = true, data = true, oddChunkFirst = false;
  Bytes Make() const {
    Bytes b;
    Put(b, "RIFF");
    // The form size stays 0 even in the headers that must be accepted, so the reader can't depend
    // on it.
    Le32(b, 0);
    Put(b, "WAVE");
    if (oddChunkFirst) {  // a chunk of odd size, padded
      Put(b, "LIST");
      // The size says 3 but four bytes follow. A reader that forgets the pad byte would look for
      // the next chunk one byte early and miss the format.
      Le32(b, 3);
      b.insert(b.end(), {1, 2, 3, 0});
    }
    if (fmt) {
      Put(b, "fmt ");
      Le32(b, fmtSize);
      Le16(b, tag);
      Le16(b, channels);
      Le32(b, rate);
      // Bits are rounded up to whole bytes: 24 bits in 2 channels at 48000 give 6 bytes a frame
      // and 288000 a second.
      Le32(b, rate * channels * ((bits + 7) / 8));
      Le16(b, channels * ((bits + 7) / 8));
      Le16(b, bits);
      // The comparison guards an unsigned subtraction: 14 - 16 would wrap to a huge count. With
      // fmtSize 14 all 16 bytes are still written, and only the claimed size is short.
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
  // The fields take 2 + 4 + 2 + 10 = 18 bytes. A larger size is filled up with zeros, 20 of them
  // for 38, while a smaller one only changes the claim and leaves the rate partly outside the
  // chunk.
  Be32(b, commSize);
  Be16(b, channels);
  Be32(b, frames);
  Be16(b, bits);
  b.insert(b.end(), rate.begin(), rate.end());
  b.resize(b.size() + (commSize > 18 ? commSize - 18 : 0), 0);
  return b;
}

// The tests expect these bytes to read as 44100. The negative case below differs from them only in
// the top bit of the first byte.
const Bytes k44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

bool Read(const Bytes& bytes, RawMediaHeader* h) {
  return ReadRawMediaHeader(
      [&](std::uint64_t at, void* out, std::size_t n) {
        // The offset is checked first so that the subtraction can't wrap; testing at + n instead
        // could overflow for a very large offset.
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
  // The 400 bytes present hold 100 frames of 2 x 2 bytes; trusting the claimed 4000 would give
  // 1000.
  odd.dataClaimed = 4000;
  odd.dataPresent = 400;  // cut short: the frames present count
  struct Case {
    const char* name;
    Bytes bytes;
    bool wave;
    std::uint16_t channels, bits;
    std::int32_t rate;
    std::uint64_t frames;
  };
  // The AIFF and AIFC cases have no sound data chunk, so their frame counts can only come from
  // COMM.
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
    // The form type follows the four-byte name and the four-byte size, so it starts at byte 8.
    std::memcpy(&b[8], "AVI ", 4);
    return b;
  }();
  const Bytes hugeChunk = [] {
    Bytes b;
    Put(b, "RIFF");
    Le32(b, 0);
    Put(b, "WAVE");
    Put(b, "JUNK");
    // This chunk's data starts at byte 20. Its odd size is padded to 2^32, so a 32-bit position
    // would wrap back to 20, exactly where the valid format chunk stands. The header must be
    // refused instead of being found that way.
    Le32(b, 0xFFFFFFFF);
    const Bytes rest = Wave{}.Make();
    // Skips the second header's own 12 bytes of form name, size and type, leaving just its chunks.
    b.insert(b.end(), rest.begin() + 12, rest.end());
    return b;
  }();
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Each entry spoils one thing. A format chunk of 14 bytes ends just before the bit depth, and a
  // COMM of 16 cuts off the last two bytes of the rate.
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
  };
  for (const Case& c : cases) {
    RawMediaHeader h;
    EXPECT_FALSE(Read(c.bytes, &h)) << c.name;
  }
}

// Linking a raw file describes the file mob's media by its header and lets the file go.
TEST(RawMediaHeader, LinkedRawFileFillsTheDescriptor) {
  TempDir dir;
  Wave w;
  w.channels = 2;
  w.bits = 24;
  w.dataClaimed = w.dataPresent = 600;
  const Bytes bytes = w.Make();
  const std::string wav = dir.File("take.wav"), junk = dir.File("junk.wav");
  ASSERT_TRUE(WriteWholeFile(wav, std::string(bytes.begin(), bytes.end())));
  // This file opens but has no valid chunk after its form header, so linking it gives a data error
  // where the absent file gives an open error.
  ASSERT_TRUE(WriteWholeFile(junk, "RIFF----WAVEnothing here"));
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ASSERT_EQ(omfmInit(omfsActiveSession), OM_ERR_NONE);  // raw files are read by the codecs
  ToolkitFile* file = nullptr;
  ToolkitObject wavMob = nullptr, aifMob = nullptr, descriptor = nullptr;
  ASSERT_EQ(omfsFileCreateRev2(dir.File("link.omf").c_str(), &file), OM_ERR_NONE);
  // The mob is created with 44100 while the header says 48000, so the rate read back below shows
  // that linking replaced it.
  ASSERT_EQ(omfmFileMobCreate(file, "take.wav", Rational{44100, 1}, "WAVE", &wavMob), OM_ERR_NONE);
  ASSERT_EQ(omfmFileMobCreate(file, "take.aif", Rational{44100, 1}, "AIFC", &aifMob), OM_ERR_NONE);
  // The size passed with a path counts its terminating zero.
  const auto size = [](const std::string& p) { return static_cast<std::int32_t>(p.size() + 1); };
  EXPECT_EQ(omfmFileMobLinkRawFile(file, wavMob, dir.File("absent.wav").c_str(), 100), OM_ERR_BADOPEN);
  EXPECT_EQ(omfmFileMobLinkRawFile(file, wavMob, junk.c_str(), size(junk)), OM_ERR_WAVE_DATA);
  // The descriptor's own codec describes media of the other format (its summary is its own).
  EXPECT_EQ(omfmFileMobLinkRawFile(file, aifMob, wav.c_str(), size(wav)), OM_ERR_NONE);
  ASSERT_EQ(omfmFileMobLinkRawFile(file, wavMob, wav.c_str(), size(wav)), OM_ERR_NONE);
  // On Windows, a handle left open without delete sharing would make this fail.
  EXPECT_TRUE(os::DeleteByName(wav));  // nothing holds the file any more

  ASSERT_EQ(omfsGetObjRefProp(file, wavMob, OMFI_SMOB_MediaDescription, &descriptor), OM_ERR_NONE);
  Rational rate{0, 0};
  omfLength_t length = 0;
  // Starts as true so that the false expected below must come from the property.
  bool isOmfi = true;
  ASSERT_EQ(omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &rate), OM_ERR_NONE);
  ASSERT_EQ(omfsGetLengthProp(file, descriptor, OMFI_MDFL_Length, &length), OM_ERR_NONE);
  ASSERT_EQ(omfsGetBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, &isOmfi), OM_ERR_NONE);
  EXPECT_EQ(rate.numerator, 48000);
  EXPECT_EQ(length, 100);  // 600 bytes of 2 x 3-byte frames
  EXPECT_FALSE(isOmfi);
  std::uint8_t summary[64];
  std::int32_t n = 0;
  ASSERT_EQ(omfiDataValueReadBytes(file, descriptor, OMFI_WAVD_Summary, nullptr, sizeof summary, &n, summary),
            OM_ERR_NONE);
  EXPECT_EQ(Bytes(summary, summary + n), MediaSummary(true, 48000, 2, 24));
  // The 16 bytes of the format chunk begin at byte 20, after the 12-byte form header and the
  // 8-byte chunk header, and the summary holds them at the same place.
  EXPECT_EQ(Bytes(summary + 20, summary + 36), Bytes(bytes.begin() + 20, bytes.begin() + 36));
  omfsSessionStop();
}

// The two-step road: the header is read and the file let go at the open, so the file can be
// deleted before the descriptor is filled; the fill uses the handle up.
TEST(RawMediaHeader, RawFileOpenedThenFilledIn) {
  TempDir dir;
  Bytes aiff = Aiff("AIFF", 1, 5000, 24, k44100);
  const std::string path = dir.File("missing.aif");
  ASSERT_TRUE(WriteWholeFile(path, std::string(aiff.begin(), aiff.end())));
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  ASSERT_EQ(omfmInit(omfsActiveSession), OM_ERR_NONE);
  ToolkitFile* file = nullptr;
  ToolkitFile* raw = nullptr;
  ToolkitObject fileMob = nullptr, descriptor = nullptr;
  ASSERT_EQ(omfsFileCreateRev2(dir.File("fill.omf").c_str(), &file), OM_ERR_NONE);
  // Created with 48000, so the 44100 expected later can only come from the raw file's header.
  ASSERT_EQ(omfmFileMobCreate(file, "missing.aif", Rational{48000, 1}, "AIFC", &fileMob), OM_ERR_NONE);
  EXPECT_EQ(omfsRawMediaFileOpen(dir.File("absent.aif").c_str(), 200, omfsActiveSession, &raw), OM_ERR_BADOPEN);
  EXPECT_EQ(raw, nullptr);
  const std::int32_t size = static_cast<std::int32_t>(path.size() + 1);
  ASSERT_EQ(omfsRawMediaFileOpen(path.c_str(), size, omfsActiveSession, &raw), OM_ERR_NONE);
  EXPECT_TRUE(os::DeleteByName(path));
  // The raw handle shares the file type but isn't a valid toolkit file; here it goes only to the
  // fill call.
  EXPECT_FALSE(omfsFileIsValid(raw));  // no other call takes it
  ASSERT_EQ(omfmCodecFillDescriptor(file, fileMob, raw), OM_ERR_NONE);
  ASSERT_EQ(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor), OM_ERR_NONE);
  omfLength_t length = 0;
  Rational rate{0, 0};
  ASSERT_EQ(omfsGetLengthProp(file, descriptor, OMFI_MDFL_Length, &length), OM_ERR_NONE);
  ASSERT_EQ(omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &rate), OM_ERR_NONE);
  EXPECT_EQ(length, 5000);
  EXPECT_EQ(rate.numerator, 44100);
  // A WAVE header describes an AIFC file mob as well, by the AIFC codec's own summary.
  const Bytes wave = Wave{}.Make();
  // The path still ends in .aif but now holds a WAVE header, so the open can't go by the
  // extension.
  ASSERT_TRUE(WriteWholeFile(path, std::string(wave.begin(), wave.end())));
  // A new open is needed because the first fill used up the earlier handle.
  ASSERT_EQ(omfsRawMediaFileOpen(path.c_str(), size, omfsActiveSession, &raw), OM_ERR_NONE);
  EXPECT_EQ(omfmCodecFillDescriptor(file, fileMob, raw), OM_ERR_NONE);
  omfsSessionStop();
}

}  // namespace
