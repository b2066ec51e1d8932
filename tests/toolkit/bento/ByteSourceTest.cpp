#include <gtest/gtest.h>

#include <string>

#include "BentoTestSupport.h"
#include "bento/ByteSource.h"
#include "support/TempDir.h"

namespace {

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

std::string ReadBack(bento::ByteSource& bytes, std::uint64_t offset, std::size_t size) {
  std::string out(size, '\0');
  std::size_t got = 0;
  EXPECT_TRUE(bytes.ReadAt(offset, out.data(), size, &got));
  out.resize(got);
  return out;
}

// Small reads come from blocks kept in memory; they must give the file's bytes wherever they fall,
// also after writes into the blocks they were answered from.
TEST(FileBytes, ReadsAnywhereGiveTheFileAndSeeEveryWrite) {
  TempDir dir;
  const std::string path = dir.File("bytes.bin");
  std::string expect = Pattern(300000);
  ASSERT_TRUE(WriteWholeFile(path, expect));
  auto bytes = bento::OpenFileForRead(path);
  ASSERT_TRUE(bytes);
  const struct {
    std::uint64_t offset;
    std::size_t size;
  } reads[] = {{0, 4}, {65532, 8}, {65536, 1}, {131000, 70000}, {1000, 200000}, {299990, 100}, {300000, 4},
               {0, 4}, {65530, 65536 * 2}, {262143, 1}};
  for (const auto& r : reads) {
    const std::size_t want = r.offset >= expect.size() ? 0 : std::min<std::size_t>(r.size, expect.size() - r.offset);
    EXPECT_EQ(ReadBack(*bytes, r.offset, r.size), expect.substr(static_cast<std::size_t>(r.offset), want))
        << r.offset << "+" << r.size;
  }

  auto file = bento::CreateFileForWrite(dir.File("written.bin"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteAt(0, expect.data(), 70000));
  EXPECT_EQ(ReadBack(*file, 69950, 100), expect.substr(69950, 50));  // ends with the file
  EXPECT_EQ(ReadBack(*file, 65530, 100), expect.substr(65530, 100));
  ASSERT_TRUE(file->WriteAt(70000, expect.data() + 70000, 1000));  // grows the cached block
  EXPECT_EQ(ReadBack(*file, 69950, 100), expect.substr(69950, 100));
  ASSERT_TRUE(file->WriteAt(65540, "patch", 5));  // changes it
  expect.replace(65540, 5, "patch");
  EXPECT_EQ(ReadBack(*file, 65530, 100), expect.substr(65530, 100));
  ASSERT_TRUE(file->SetSize(65542));
  EXPECT_EQ(ReadBack(*file, 65530, 100), expect.substr(65530, 12));
}

// A created container reads back its values while part of them is still in its write buffer.
TEST(ContainerWrite, ValuesReadBackAcrossTheWriteBufferAndAfterPatches) {
  TempDir dir;
  CapturedError err;
  auto c = bento::Container::Create(dir.File("buffer.omf"), bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::ObjectId o = c->NewObject();
  const std::uint32_t v = c->SetValue(o, c->DefineProperty("OMFI:Test:A"), c->DefineType("omfi:Test"), "", 0, false);
  std::string expect;
  const std::string piece = Pattern(4099);
  while (expect.size() < (3u << 20) / 2) {  // past one write buffer: some bytes in the file, some not
    ASSERT_TRUE(c->AppendValue(v, piece.data(), piece.size()));
    expect += piece;
  }
  const std::uint64_t offsets[] = {0, 1u << 20, (1u << 20) - 3, expect.size() - 10, 500000};
  for (int round = 0; round < 2; ++round) {
    for (std::uint64_t at : offsets) {
      std::string back(16, '\0');
      std::size_t got = 0;
      ASSERT_TRUE(c->ReadValue(v, at, back.data(), back.size(), &got)) << err.text;
      EXPECT_EQ(back.substr(0, got), expect.substr(static_cast<std::size_t>(at), 16)) << round << " at " << at;
      ASSERT_TRUE(c->PatchValue(v, at, "ab", 2));
      expect.replace(static_cast<std::size_t>(at), 2, "ab");
    }
  }
  std::string whole(expect.size(), '\0');
  std::size_t got = 0;
  ASSERT_TRUE(c->ReadValue(v, 0, whole.data(), whole.size(), &got));
  EXPECT_EQ(whole, expect);
  EXPECT_TRUE(c->Close()) << err.text;
}

// A value appended to piece by piece between other values has a segment per piece; reads in its
// middle find their segment, also after more pieces came, after the value was replaced, and after
// the file was read back.
TEST(ContainerWrite, ValuesOfManySegmentsReadAnywhere) {
  TempDir dir;
  CapturedError err;
  const std::string path = dir.File("segments.omf");
  auto c = bento::Container::Create(path, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::TypeId t = c->DefineType("omfi:Test");
  const bento::PropertyId pa = c->DefineProperty("OMFI:Test:A"), pb = c->DefineProperty("OMFI:Test:B");
  const bento::ObjectId o = c->NewObject();
  const std::uint32_t list = c->SetValue(o, pa, t, "", 0, false);
  const std::uint32_t other = c->SetValue(o, pb, t, "", 0, false);
  std::string expect, mark = ";";
  auto grow = [&](int pieces) {
    for (int i = 0; i < pieces; ++i) {
      const std::string piece = std::to_string(expect.size()) + (i % 7 == 0 ? "" : "-") + mark;
      ASSERT_TRUE(c->AppendValue(list, piece.data(), piece.size()));
      ASSERT_TRUE(c->AppendValue(other, "x", 1));
      expect += piece;
    }
  };
  auto check = [&](bento::Container& from, std::uint32_t value) {
    for (std::size_t at = 0; at < expect.size(); at += 37) {
      std::string back(11, '\0');
      std::size_t got = 0;
      ASSERT_TRUE(from.ReadValue(value, at, back.data(), back.size(), &got));
      EXPECT_EQ(back.substr(0, got), expect.substr(at, 11)) << at;
    }
  };
  grow(500);
  ASSERT_GT(c->ValueAt(list).segmentCount, 400u);
  check(*c, list);
  grow(300);
  check(*c, list);
  ASSERT_EQ(c->SetValue(o, pa, t, "", 0, false), list);  // replaced: its segments are new ones
  expect.clear();
  mark = "/";
  grow(200);
  check(*c, list);
  ASSERT_TRUE(c->Close()) << err.text;
  auto r = bento::Container::OpenFile(path, Capture(&err));
  ASSERT_TRUE(r) << err.text;
  check(*r, r->FindValue(r->FindObject(o), r->FindGlobalName("OMFI:Test:A"), r->FindGlobalName("omfi:Test")));
}

}  // namespace
