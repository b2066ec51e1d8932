#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "os/os_block_io.h"
#include "os/os_sample_swap.h"
#include "support/TempDir.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 253) & 0xFF);
  return bytes;
}

// Reads in the sizes a format uses, some smaller and some larger than the block, give the
// region's bytes in order, and a region past the file's end stops where the file does.
TEST(BlockIo, ReaderGivesTheRegionInAnySizes) {
  TempDir dir;
  const std::string path = dir.File("in.bin");
  const std::string file = Pattern(4096 * 3 + 1500);
  ASSERT_TRUE(WriteWholeFile(path, file));
  os::FileHandle h = os::OpenExistingForRead(path);
  ASSERT_NE(h, os::kInvalidHandle);
  const struct {
    std::uint64_t offset, length;
  } regions[] = {{0, file.size()}, {100, 9000}, {5000, 1u << 20}, {file.size(), 10}};
  const std::size_t sizes[] = {1, 1000, 4096, 5000, 3, 9000, 10080};
  for (const auto& r : regions) {
    os::BlockReader reader(h, r.offset, r.length, 4096);
    std::string back;
    for (std::size_t i = 0;; ++i) {
      std::string chunk(sizes[i % std::size(sizes)], '\0');
      std::size_t got = 0;
      ASSERT_TRUE(reader.Read(chunk.data(), chunk.size(), &got));
      back.append(chunk, 0, got);
      if (got < chunk.size()) break;
    }
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(r.offset, file.size()));
    EXPECT_EQ(back, file.substr(from, static_cast<std::size_t>(r.length))) << r.offset;
    EXPECT_EQ(reader.remaining(), 0u);
  }
  os::Close(h);
}

TEST(BlockIo, WriterPutsEveryByteInOrderOnlyWhenFlushed) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  os::FileHandle h = os::CreateReplace(path);
  ASSERT_NE(h, os::kInvalidHandle);
  const std::string data = Pattern(30000);
  os::BlockWriter writer(h, 10, 4096);
  std::string expect(10, '\0');
  std::size_t at = 0;
  const std::size_t sizes[] = {100, 4096, 1, 9000, 3000, 8192};
  for (std::size_t i = 0; at < data.size(); ++i) {
    const std::size_t n = std::min(sizes[i % std::size(sizes)], data.size() - at);
    if (i % 4 == 3 && n <= 4096) {
      std::uint8_t* room = writer.Reserve(n);
      ASSERT_TRUE(room);
      std::memcpy(room, data.data() + at, n);
    } else {
      ASSERT_TRUE(writer.Write(data.data() + at, n));
    }
    at += n;
  }
  expect += data;
  EXPECT_EQ(writer.position(), expect.size());
  EXPECT_EQ(writer.Reserve(4097), nullptr);
  EXPECT_LT(ReadWholeFile(path).size(), expect.size());  // the last part waits for Flush
  ASSERT_TRUE(writer.Flush());
  os::Close(h);
  EXPECT_EQ(ReadWholeFile(path), expect);
}

TEST(BlockIo, SamplesSwapInPlaceAndWhileCopied) {
  for (std::size_t count = 0; count < 11; ++count) {
    for (const std::size_t width : {2u, 3u}) {
      const std::string from = Pattern(count * width + 1);
      std::string expect = from;
      for (std::size_t i = 0; i < count; ++i) std::swap(expect[i * width], expect[i * width + width - 1]);
      std::string copied(from.size(), '\x5A'), inPlace = from;
      auto* to = reinterpret_cast<std::uint8_t*>(copied.data());
      const auto* in = reinterpret_cast<const std::uint8_t*>(from.data());
      auto* here = reinterpret_cast<std::uint8_t*>(inPlace.data());
      if (width == 2) {
        os::CopySwappedSamples16(to, in, count);
        os::SwapSamples16(here, count);
      } else {
        os::CopySwappedSamples24(to, in, count);
        os::SwapSamples24(here, count);
      }
      EXPECT_EQ(copied.substr(0, count * width), expect.substr(0, count * width)) << count << "x" << width;
      EXPECT_EQ(copied.back(), '\x5A');  // nothing past the samples
      EXPECT_EQ(inPlace, expect) << count << "x" << width;
    }
  }
}

// The word-wide turns agree with a byte-by-byte turn at every length around their word groups
// (and the groups of groups the 24-bit turn takes side by side),
// copied or in place; a one-byte sample is copied as it is, a cut sample is left alone.
TEST(BlockIo, WordWideTurnsAgreeWithByteByByteAtEveryLength) {
  for (std::uint32_t size : {1u, 2u, 3u, 4u}) {
    for (std::size_t bytes = 0; bytes < 220; ++bytes) {
      SCOPED_TRACE(testing::Message() << size << " bytes a sample, " << bytes << " bytes");
      std::vector<std::uint8_t> from(bytes);
      for (std::size_t i = 0; i < bytes; ++i) from[i] = static_cast<std::uint8_t>(i * 37 + 11);
      std::vector<std::uint8_t> want = from;
      if (size > 1)
        for (std::size_t i = 0; i + size <= bytes; i += size) std::reverse(want.begin() + i, want.begin() + i + size);
      std::vector<std::uint8_t> copied(bytes, 0xEE);
      os::CopySwappedSamples(copied.data(), from.data(), bytes, size);
      EXPECT_EQ(copied, want);
      std::vector<std::uint8_t> inPlace = from;
      os::CopySwappedSamples(inPlace.data(), inPlace.data(), bytes, size);
      EXPECT_EQ(inPlace, want);
    }
  }
}

#ifndef _WIN32
std::uint64_t AllocatedBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}
#endif

// Room set aside ahead of the writes changes neither the file's size nor its bytes, and setting
// the file's size at the end gives the room past it back.
TEST(BlockIo, SpaceAheadLeavesTheFileAsWrittenAndIsGivenBack) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::string bytes = Pattern(3u << 20);
  os::FileHandle h = os::CreateReplace(path);
  ASSERT_NE(h, os::kInvalidHandle);
  os::SpaceAhead ahead;
  for (std::size_t at = 0; at < bytes.size(); at += 100000) {
    const std::size_t n = std::min<std::size_t>(100000, bytes.size() - at);
    ahead.Cover(h, at + n);
    ASSERT_TRUE(os::WriteAt(h, at, bytes.data() + at, static_cast<std::uint32_t>(n)));
  }
  std::uint64_t size = 0;
  ASSERT_TRUE(os::GetSize(h, &size));
  EXPECT_EQ(size, bytes.size());
#ifndef _WIN32
  if (ahead.reserved()) {
    EXPECT_GT(AllocatedBytes(path), bytes.size() + (1u << 20));
  }
#endif
  ASSERT_TRUE(os::SetSize(h, size));
  ASSERT_TRUE(os::Close(h));
#ifndef _WIN32
  EXPECT_LT(AllocatedBytes(path), bytes.size() + (1u << 20));
#endif
  EXPECT_EQ(ReadWholeFile(path), bytes);
}

}  // namespace
