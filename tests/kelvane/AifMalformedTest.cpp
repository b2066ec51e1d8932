/*
 * Builds damaged AIFF and AIFC files as byte strings, writes them to disk one at a time and
 * requires each to be refused. Both ways in are tried: Open on an object made here must return
 * kAifFailure and leave bValid at 0, and OpenAIFFfile must return null. The refusal must also be
 * logged with the reason given in the row, so a file turned away by the wrong check fails the test
 * too.
 */
#include <gtest/gtest.h>

#include <string>

#include "AifBytes.h"
#include "Kelvane/AIFformat.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using namespace aif;

struct Malformed {
  const char* name;
  const char* reason;  // what the refusal's log line names
  std::string file;
};

// The fixed fields take 2 + 4 + 2 = 8 bytes, so rate has to be exactly ten bytes to complete the
// 18-byte COMM body; otherwise the length check would answer before the rate check.
std::string CommWithRate(const std::string& rate) { return Chunk("COMM", Be16(1) + Be32(2) + Be16(16) + rate); }

TEST(AifMalformed, EveryDamagedHeaderIsRefused) {
  const std::string sound = Ssnd("abcd");
  const std::string comm = Comm(1, 2, 16, 44100);
  std::string manyEmptyChunks;
  for (int i = 0; i < 2000; ++i) manyEmptyChunks += Chunk("MARK", "");
  // A third argument to Chunk declares a size that differs from the body. In 32-bit arithmetic
  // 0xFFFFFFF8 plus the 8-byte chunk header is 0, so a reader would meet the same chunk for ever;
  // 0xFFFFFFF0 would take it 8 bytes back, and rounding 0xFFFFFFFF up to even gives 0. Likewise
  // 0x20000000 frames of 16 channels make 2^33 samples, which wraps to 0.
  const Malformed cases[] = {
      {"empty file", "no FORM", ""},
      {"FORM only", "not AIFF or AIFC", "FORM"},
      {"not AIFF", "not AIFF or AIFC", Form("WAVE", comm + sound)},
      {"RIFF", "no FORM", "RIFF" + Be32(4) + "WAVE"},
      {"no chunks", "COMM or SSND missing", Form("AIFF", "")},
      {"chunk header cut short", "COMM or SSND missing", Form("AIFF", comm + "SSND" + std::string("\0\0", 2))},
      {"COMM body cut short", "past the end", Form("AIFF", "COMM" + Be32(18) + Be16(1) + Be32(2))},
      {"COMM shorter than its fields", "COMM chunk too short",
       Form("AIFF", Chunk("COMM", Be16(1) + Be32(2) + Be16(16)) + sound)},
      {"AIFC COMM cut inside the compression type", "COMM chunk too short",
       Form("AIFC", Chunk("COMM", CommBody(1, 2, 16, 44100) + "NO") + sound)},
      {"compressed AIFC", "compressed", Form("AIFC", CommAifc(1, 2, 16, 44100, "ima4") + sound)},
      {"byte-swapped AIFC", "compressed", Form("AIFC", CommAifc(1, 2, 16, 44100, "sowt") + sound)},
      {"zero channels", "no channels", Form("AIFF", Comm(0, 2, 16, 44100) + sound)},
      {"zero bits", "no bits", Form("AIFF", Comm(1, 2, 0, 44100) + sound)},
      {"zero channels, frames from the data", "no channels",
       Form("AIFF", Comm(0, 0, 16, 44100) + Ssnd(std::string(4000, 'x')))},
      {"zero bits, frames from the data", "no bits", Form("AIFF", Comm(2, 0, 0, 44100) + Ssnd(std::string(4000, 'x')))},
      {"chunk size that wraps to its own start", "past the end",
       Form("AIFF", Chunk("JUNK", "", 0xFFFFFFF8u) + comm + sound)},
      {"chunk size that wraps past the start", "past the end",
       Form("AIFF", Chunk("JUNK", "", 0xFFFFFFF0u) + comm + sound)},
      {"largest odd chunk size", "past the end", Form("AIFF", Chunk("JUNK", "", 0xFFFFFFFFu) + comm + sound)},
      {"chunk beyond the end of the file", "past the end", Form("AIFF", Chunk("JUNK", "abc", 100) + comm + sound)},
      {"COMM beyond the end of the file", "past the end",
       Form("AIFF", sound + Chunk("COMM", CommBody(1, 2, 16, 44100), 400))},
      {"SSND beyond the end of the file, COMM after it", "COMM or SSND missing",
       Form("AIFF", Chunk("SSND", Be32(0) + Be32(0) + "abcd", 4000) + comm)},
      {"SSND whose fields lie past the end of the file", "SSND chunk too short",
       Form("AIFF", comm + Chunk("SSND", Be32(0), 4000))},
      {"SSND shorter than its fields", "SSND chunk too short", Form("AIFF", comm + Chunk("SSND", Be32(0)))},
      {"SSND before a damaged COMM", "COMM chunk too short", Form("AIFF", sound + Chunk("COMM", Be16(1) + Be32(2)))},
      {"missing SSND", "COMM or SSND missing", Form("AIFF", comm)},
      {"missing COMM", "COMM or SSND missing", Form("AIFF", sound)},
      {"only empty chunks", "COMM or SSND missing", Form("AIFF", manyEmptyChunks)},
      {"infinite sample rate", "sample rate",
       Form("AIFF", CommWithRate(std::string("\x7F\xFF", 2) + std::string(8, '\0')) + sound)},
      {"negative sample rate", "sample rate",
       Form("AIFF", CommWithRate(std::string("\xC0\x0E\xAC\x44", 4) + std::string(6, '\0')) + sound)},
      {"sample rate beyond 32 bits", "sample rate",
       Form("AIFF", CommWithRate(std::string("\x40\x3F\x80", 3) + std::string(7, '\0')) + sound)},
      {"more samples than a count can hold", "sample count too large",
       Form("AIFF", Comm(16, 0x20000000u, 16, 44100) + sound)},
  };
  LogCapture log;
  TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.File("bad.aif");
    // The path is the same for every row, so a failed write has to stop the test before an earlier
    // row's file is judged in its place.
    ASSERT_TRUE(WriteWholeFile(path, c.file)) << c.name;
    CAIFFormat f(path.c_str());
    EXPECT_EQ(f.Open(), kAifFailure) << c.name;
    EXPECT_EQ(f.bValid, 0u) << c.name;
    EXPECT_EQ(OpenAIFFfile(path.c_str()), nullptr) << c.name;
    std::string last;
    // The capture spans all rows, so the latest matching line is the one to compare; rfind with
    // position 0 is a prefix test.
    for (const auto& line : log.LogLines())
      if (line.rfind("AIFF header refused", 0) == 0) last = line;
    EXPECT_NE(last.find(c.reason), std::string::npos) << c.name << ": " << last;
  }
}

}  // namespace
