#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Kelvane/omfformat/write/SourceReadBuffer.h"
#include "common/FileHelpers.h"
#include "support/TempDir.h"

namespace {

// Sequential fetches of a range larger than the buffer's blocks, in steps that do not divide a
// block, give the file's bytes in order; a range beyond the file's end gives what the file holds.
TEST(SourceReadBuffer, SequentialFetchesAcrossBlocksAndEnds) {
  TempDir dir;
  const std::string path = dir.File("source.raw");
  std::string bytes(3 * 1048576 + 1001, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 11));
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  struct Case {
    const char* name;
    std::uint64_t begin, end;
    std::uint32_t step;
  } cases[] = {
      {"16-bit mono blocks", 54, bytes.size(), 10080},
      {"24-bit 6-channel blocks", 7, bytes.size() - 5, 3360 * 18},
      {"range past the file's end", 100, bytes.size() + 50000, 20160},
      {"steps larger than a block", 0, bytes.size(), 1048576 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle h = OpenExistingFile(path.c_str());
    ASSERT_NE(h, kInvalidFileHandle);
    SourceReadBuffer source(h, c.begin, c.end);
    std::string got;
    for (std::uint64_t at = 0;; at += c.step) {
      const std::uint8_t* data = nullptr;
      std::uint32_t n = 0;
      ASSERT_TRUE(source.Fetch(at, c.step, &data, &n));
      if (n == 0) break;
      got.append(reinterpret_cast<const char*>(data), n);
      if (n < c.step) {
        ASSERT_TRUE(source.Fetch(at + n, c.step, &data, &n));
        EXPECT_EQ(n, 0u);
        break;
      }
    }
    CloseFileChecked(h);
    const std::uint64_t end = std::min<std::uint64_t>(c.end, bytes.size());
    EXPECT_TRUE(got == bytes.substr(static_cast<std::size_t>(c.begin), static_cast<std::size_t>(end - c.begin)));
  }
}

}  // namespace
