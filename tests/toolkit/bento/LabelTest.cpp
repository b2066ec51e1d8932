/*
 * Checks the 24-byte label at the end of a container, first through the decoder and encoder alone,
 * then through whole containers that are written or built by hand. MakeLabel lays out a label in
 * either byte order; the decoder gets it together with the 24 bytes before it, where an extended
 * label sits when the TOC reaches past 32 bits. Opening a container relies on the label to find
 * the TOC and its byte order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BentoTestSupport.h"
#include "bento/Endian.h"
#include "support/TempDir.h"

namespace {

// `before` stays zero, so no extended label's magic is found there.
struct LabelBytes {
  std::uint8_t before[24] = {};
  std::uint8_t label[24] = {};
};

// The magic is copied as it is; the fields after it follow the byte order. Offset 100 becomes 64
// 00 00 00, or 00 00 00 64 when big-endian.
LabelBytes MakeLabel(std::uint16_t flags, std::uint16_t buffer, std::uint16_t major, std::uint16_t minor,
                     std::uint32_t tocOffset, std::uint32_t tocSize, bool bigEndian = false) {
  LabelBytes b;
  std::memcpy(b.label, bento::kLabelMagic, 8);
  auto put16 = [&](int at, std::uint16_t v) {
    b.label[at] = static_cast<std::uint8_t>(bigEndian ? v >> 8 : v);
    b.label[at + 1] = static_cast<std::uint8_t>(bigEndian ? v : v >> 8);
  };
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.label[at + i] = static_cast<std::uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i));
  };
  put16(8, flags);
  put16(10, buffer);
  put16(12, major);
  put16(14, minor);
  put32(16, tocOffset);
  put32(20, tocSize);
  return b;
}

// Buffer sizes count blocks of 1024 bytes. A TOC of 5000 bytes rounds up to 5 blocks, which
// replace a size of 0 or one of 8, while 1 is kept. Flags of 0 mean big-endian in format 2 but
// little-endian in format 1.
TEST(ContainerLabel, ByteOrderAndBufferSizeRules) {
  struct Case {
    const char* what;
    LabelBytes bytes;
    bool bigEndian;
    std::uint16_t buffer;
    std::uint64_t tocSize;
  } cases[] = {
      {"format 2 little-endian", MakeLabel(0x0101, 1, 2, 0, 100, 5000), false, 1, 5000},
      {"format 2 big-endian", MakeLabel(0, 1, 2, 0, 100, 5000, true), true, 1, 5000},
      {"format 1 without flags", MakeLabel(0, 1, 1, 0, 100, 5000), false, 1, 5000},
      {"buffer size 0", MakeLabel(0x0101, 0, 2, 0, 100, 5000), false, 5, 5000},
      {"buffer larger than the TOC", MakeLabel(0x0101, 8, 2, 0, 100, 5000), false, 5, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bento::ContainerLabel l;
    bento::LabelFailure f;
    ASSERT_TRUE(bento::DecodeContainerLabel(c.bytes.label, c.bytes.before, &l, &f)) << f.code;
    EXPECT_EQ(l.bigEndian, c.bigEndian);
    EXPECT_EQ(l.bufferSize, c.buffer);
    EXPECT_EQ(l.tocSize, c.tocSize);
    EXPECT_EQ(l.tocOffset, 100u);
  }
}

TEST(ContainerLabel, ExtendedLabelOnlyBeyond32Bits) {
  EXPECT_FALSE(bento::NeedsExtendedLabel(0xFFFFFFFFull - 100, 100));  // ends exactly at 0xFFFFFFFF
  // One byte further the end is 0x100000000, though offset and size each still fit in 32 bits.
  EXPECT_TRUE(bento::NeedsExtendedLabel(0xFFFFFFFFull - 99, 100));
  const auto plain = bento::EncodeContainerLabels(0x0101, 1, 0xFFFFFFFFull - 100, 100);
  ASSERT_EQ(plain.size(), 24u);
  EXPECT_EQ(bento::Load16(&plain[14], false), 0);
  EXPECT_EQ(bento::Load32(&plain[16], false), 0xFFFFFFFFu - 100);
  const auto ext = bento::EncodeContainerLabels(0x0101, 1, 0xFFFFFFFFull - 99, 100);
  // The extended label comes first, with its magic and 8-byte offset and size; the ordinary one
  // follows at 24.
  ASSERT_EQ(ext.size(), 48u);
  EXPECT_EQ(0, std::memcmp(ext.data(), bento::kExtendedLabelMagic, 8));
  EXPECT_EQ(bento::Load64(&ext[8], false), 0xFFFFFFFFull - 99);
  EXPECT_EQ(bento::Load64(&ext[16], false), 100u);
  EXPECT_EQ(bento::Load16(&ext[24 + 8], false), 0x0101);
  // Version 1.1 marks the extended form, and the ordinary offset and size stay 0.
  EXPECT_EQ(bento::Load16(&ext[24 + 12], false), 1);
  EXPECT_EQ(bento::Load16(&ext[24 + 14], false), 1);
  EXPECT_EQ(bento::Load32(&ext[24 + 16], false), 0u);
  EXPECT_EQ(bento::Load32(&ext[24 + 20], false), 0u);
  // And it decodes back to the same place.
  bento::ContainerLabel l;
  bento::LabelFailure f;
  ASSERT_TRUE(bento::DecodeContainerLabel(&ext[24], &ext[0], &l, &f));
  EXPECT_TRUE(l.extended);
  EXPECT_EQ(l.tocOffset, 0xFFFFFFFFull - 99);
}

TEST(ContainerLabel, VersionOneOneWithoutExtendedMagicFails) {
  LabelBytes b = MakeLabel(0x0101, 1, 1, 1, 0, 0);
  bento::ContainerLabel l;
  bento::LabelFailure f;
  EXPECT_FALSE(bento::DecodeContainerLabel(b.label, b.before, &l, &f));
  EXPECT_EQ(f.code, bento::kErrExtraMagic);
  std::vector<std::uint8_t> file(b.label, b.label + 24);  // and no room for one at all
  CapturedError err;
  EXPECT_FALSE(bento::Container::Open(bento::MemoryBytes(file), "short.omf", Capture(&err)));
  EXPECT_EQ(err.code, bento::kErrExtraLabelRead);
  EXPECT_EQ(err.text, "Incorrect byte length on extra label from container \"short.omf\"!");
}

// A TOC beyond 4 GB: the file is sparse, so this costs a few kilobytes on disk.
TEST(ContainerLabel, ContainerBeyondFourGigabytesRoundTrips) {
  TempDir dir;
  const std::string path = dir.File("big.omf");
  CapturedError err;
  auto c = bento::Container::Create(path, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c) << err.text;
  const bento::PropertyId prop = c->DefineProperty("OMFI:Test:Media");
  const bento::TypeId type = c->DefineType("omfi:DataValue");
  const bento::ObjectId obj = c->NewObject();
  const std::uint32_t v = c->SetValue(obj, prop, type, "head", 4, false);
  ASSERT_NE(v, bento::kNone);
  // Grows the value by 5 GiB without handing over bytes, which pushes the TOC past 32 bits.
  ASSERT_TRUE(c->ReserveValue(v, (std::uint64_t{5} << 30)));
  ASSERT_TRUE(c->AppendValue(v, "tail", 4));
  const std::uint32_t small = c->SetValue(obj, c->DefineProperty("OMFI:Test:Small"), type, "ab", 2);
  ASSERT_NE(small, bento::kNone);
  ASSERT_TRUE(c->Close()) << err.text;

  auto r = bento::Container::OpenFile(path, Capture(&err));
  ASSERT_TRUE(r) << err.text;
  EXPECT_TRUE(r->label().extended);
  EXPECT_EQ(r->label().minor, 1);
  EXPECT_GT(r->label().tocOffset, 0xFFFFFFFFull);
  const std::uint32_t oi = r->FindObject(obj);
  ASSERT_NE(oi, bento::kNone);
  const std::uint32_t rv = r->FindValue(oi, r->FindGlobalName("OMFI:Test:Media"), r->FindGlobalName("omfi:DataValue"));
  ASSERT_NE(rv, bento::kNone);
  EXPECT_EQ(r->ValueAt(rv).size, (std::uint64_t{5} << 30) + 8);
  char buf[8];
  std::size_t got = 0;
  // "tail" starts at 5 GiB + 4, behind "head" and the gap. Reading from 5 GiB + 2 gives two zero
  // bytes of the gap and then "tail": 6 of the 8 bytes asked for.
  ASSERT_TRUE(r->ReadValue(rv, (std::uint64_t{5} << 30) + 2, buf, 8, &got));
  ASSERT_EQ(got, 6u);
  EXPECT_EQ(std::string(buf, 6), std::string("\0\0tail", 6));
  ASSERT_TRUE(r->ReadValue(rv, 0, buf, 4, &got));
  EXPECT_EQ(std::string(buf, 4), "head");
}

}  // namespace

namespace {

void Put32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A big-endian format-2 container built by hand: a name, a three-segment value split across a
// block boundary, an immediate, and 8-byte offsets written as two words, high one first.
TEST(ContainerLabel, BigEndianFormat2ContainerReads) {
  // The name takes bytes 0 to 9 with its closing zero, and the value's pieces start at 10. Sixteen
  // bytes put the TOC on a 4-byte boundary without padding.
  std::vector<std::uint8_t> data = {'O', 'M', 'F', 'I', ':', 'B', 'E', ':', 'X', 0, 'a', 'b', 'c', 'd', 'e', 'f'};
  std::vector<std::uint8_t> toc;
  // An entry is a code byte and its big-endian words. Code 1 carries object, property and type ID;
  // 5 and 6 carry offset and size, 6 for a value that goes on.
  auto entry = [&](std::uint8_t code, std::initializer_list<std::uint32_t> words) {
    toc.push_back(code);
    for (auto w : words) Put32BE(toc, w);
  };
  entry(1, {0x10000, 24, 21});
  entry(5, {0, 10});
  entry(1, {0x10001, 0x10000, 40});
  entry(6, {10, 2});
  while (toc.size() < 1024 - 13) toc.push_back(0xFF);
  // Sits at 1011 in the first 1024-byte block, so the value's second segment has to be read from
  // the next one; 0xFF fills the gaps.
  toc.push_back(24);  // end of this block
  while (toc.size() < 1024) toc.push_back(0xFF);
  entry(8, {0, 12, 2});  // continued, 8-byte offset
  entry(12, {0x78797A00});  // immediate "xyz"
  while (toc.size() % 4) toc.push_back(0xFF);
  std::vector<std::uint8_t> file = data;
  const auto tocOffset = static_cast<std::uint32_t>(file.size());
  file.insert(file.end(), toc.begin(), toc.end());
  file.insert(file.end(), bento::kLabelMagic, bento::kLabelMagic + 8);
  // Flags 0, buffer size 1, version 2.0: in format 2, flags of 0 make the container big-endian.
  for (std::uint16_t v : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{0}}) {
    file.push_back(static_cast<std::uint8_t>(v >> 8));
    file.push_back(static_cast<std::uint8_t>(v));
  }
  Put32BE(file, tocOffset);
  Put32BE(file, static_cast<std::uint32_t>(toc.size()));

  CapturedError err;
  auto c = bento::Container::Open(bento::MemoryBytes(file), "be.omf", Capture(&err));
  ASSERT_TRUE(c) << err.text;
  EXPECT_TRUE(c->bigEndian());
  EXPECT_STREQ(c->GlobalName(0x10000), "OMFI:BE:X");
  const std::uint32_t o = c->FindObject(0x10001);
  ASSERT_NE(o, bento::kNone);
  const std::uint32_t v = c->FindValue(o, 0x10000, 40);
  ASSERT_NE(v, bento::kNone);
  // "ab" at 10, "cd" at 12 and the immediate "xyz" make 7 bytes; the closing zero of 0x78797A00 is
  // not part of the value.
  EXPECT_EQ(c->ValueAt(v).segmentCount, 3u);
  char buf[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(c->ReadValue(v, 0, buf, sizeof buf, &got));
  EXPECT_EQ(std::string(buf, got), "abcdxyz");
  // A reference key with no list is the object's ID in the container's order.
  const std::uint8_t key[4] = {0, 1, 0, 1};
  bento::ObjectId target = 0;
  // The bytes 00 01 00 01 give 0x00010001; read little-endian they would give 0x01000100.
  ASSERT_TRUE(c->ResolveReference(v, key, &target));
  EXPECT_EQ(target, 0x10001u);
}

}  // namespace
