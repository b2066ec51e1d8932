/*
 * Opens the sample containers and checks the reader against facts found by other means. TallyToc
 * walks the raw TOC bytes on its own, taking just the label from the library, and its object and
 * segment counts must match what the container's value lists add up to. All values are read in
 * full along the way. Two more tests pin known IDs, offsets and texts of one format 2 and one
 * format 1 sample, including a value in several segments and a reference that must resolve. Absent
 * samples cause a skip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "BentoTestSupport.h"
#include "bento/Endian.h"

namespace {

// What the TOC itself says, counted without the library: objects named and value segments.
struct TocTally {
  std::set<std::uint32_t> objects;
  std::uint64_t segments = 0;
};

TocTally TallyToc(const std::vector<std::uint8_t>& file, const bento::ContainerLabel& label) {
  TocTally t;
  const std::uint8_t* toc = file.data() + label.tocOffset;
  const std::size_t size = static_cast<std::size_t>(label.tocSize);
  if (label.major == 1) {
    // One record is one segment, and its first word is the object ID. A value in several records
    // repeats the ID, which the set counts once.
    for (std::size_t at = 0; at + 24 <= size; at += 24) {
      t.objects.insert(bento::Load32(toc + at, false));
      ++t.segments;
    }
    return t;
  }
  // Bytes that follow each code, indexed by the code from 0 to 26, so the walk needs a TOC with no
  // other codes than these and the 0xFF filler. Code 5, for example, has 8 bytes of data and moves
  // the walk on by 9.
  static const std::size_t kData[27] = {0, 12, 8, 4, 4, 8, 8, 12, 12, 0, 4, 4, 4, 4, 4, 4, 4, 4, 8, 8, 8, 12, 12, 12, 0, 16, 16};
  for (std::size_t at = 0; at < size;) {
    const std::uint8_t code = toc[at];
    if (code == 0xFF) { ++at; continue; }
    // Ends the block early: from position 30 the walk goes on at 1024, from 2000 at 2048. Blocks
    // count from the start of the TOC, not of the file.
    if (code == 24) { at = (at / 1024 + 1) * 1024; continue; }
    // Codes 2 to 4 stay within the current object, so code 1 alone brings in an ID.
    if (code == 1) t.objects.insert(bento::Load32(toc + at + 1, false));
    // The codes that carry value data, as a segment's place or as the bytes themselves; each
    // counts as one segment, continued or not.
    if ((code >= 5 && code <= 14) || code == 25 || code == 26) ++t.segments;
    at += 1 + kData[code];
  }
  return t;
}

TEST(SampleContainers, EveryListedObjectAndValueReads) {
  const auto files = SampleOmfFiles();
  if (files.empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    CapturedError err;
    auto c = bento::Container::OpenFile(path, Capture(&err));
    ASSERT_TRUE(c) << err.text;
    const auto file = ReadBytes(path);
    const TocTally tally = TallyToc(file, c->label());
    EXPECT_EQ(c->ObjectCount(), tally.objects.size());
    std::uint64_t segments = 0, values = 0, bytesRead = 0;
    std::vector<std::uint8_t> buf;
    for (std::uint32_t oi = 0; oi < c->ObjectCount(); ++oi) {
      std::uint32_t count = 0;
      for (std::uint32_t v = c->FirstValue(oi); v != bento::kNone; v = c->ValueAt(v).next, ++count) {
        const bento::Value& val = c->ValueAt(v);
        segments += val.segmentCount;
        ++values;
        buf.resize(static_cast<std::size_t>(val.size));
        std::size_t got = 0;
        ASSERT_TRUE(c->ReadValue(v, 0, buf.data(), buf.size(), &got));
        ASSERT_EQ(got, val.size);
        bytesRead += got;
        // IDs from kFirstUserId up have no built-in meaning, so the container must name them
        // itself.
        for (std::uint32_t id : {val.property, val.type}) {
          if (id >= bento::kFirstUserId) {
            EXPECT_NE(c->GlobalName(id), nullptr) << id;
          }
        }
      }
      // Following the next links must visit exactly as many values as the object claims.
      EXPECT_EQ(count, c->ObjectAt(oi).valueCount);
    }
    EXPECT_EQ(segments, tally.segments);
    // Guards against a pass in which the loops found next to nothing to read.
    EXPECT_GT(values, 5u);
    // The TOC object describes the TOC and the container as the label and the file size do.
    const std::uint32_t head = c->FindObject(bento::kTocObjectId);
    ASSERT_NE(head, bento::kNone);
    const auto tocSelf = c->ValueSegments(c->FindValue(head, bento::kPropTocObject, bento::kTypeTocValue));
    ASSERT_EQ(tocSelf.size(), 1u);
    EXPECT_EQ(tocSelf[0].offset, c->label().tocOffset);
    EXPECT_EQ(tocSelf[0].length, c->label().tocSize);
    const auto whole = c->ValueSegments(c->FindValue(head, bento::kPropTocContainer, bento::kTypeTocValue));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].length, file.size());
  }
}

std::string ReadText(bento::Container& c, std::uint32_t v) {
  // A short read would leave NULs at the end, so comparing the result with the expected text also
  // catches that.
  std::string s(static_cast<std::size_t>(c.ValueAt(v).size), '\0');
  std::size_t got = 0;
  EXPECT_TRUE(c.ReadValue(v, 0, s.data(), s.size(), &got));
  return s;
}

TEST(SampleContainers, Format2FactsOfSimple2x) {
  const std::string path = SamplePath("Simple2x.omf");
  auto c = bento::Container::OpenFile(path, nullptr);
  if (!c) GTEST_SKIP() << path << " is absent";
  EXPECT_EQ(c->tocFormat(), 2);
  EXPECT_FALSE(c->bigEndian());
  EXPECT_EQ(c->label().tocOffset, 5652u);
  EXPECT_EQ(c->label().tocSize, 9044u);
  EXPECT_STREQ(c->GlobalName(0x10000), "OMFI:OOBJ:ObjClass");
  EXPECT_STREQ(c->GlobalName(0x10001), "omfi:ClassID");
  EXPECT_EQ(c->FindGlobalName("omfi:ClassID"), 0x10001u);
  const std::uint32_t head = c->FindObject(1);
  const std::uint32_t cls = c->FindValue(head, 0x10000, 0x10001);
  ASSERT_NE(cls, bento::kNone);
  EXPECT_EQ(ReadText(*c, cls), "HEAD");
  // HEAD:Mobs grew in three appends with other writes between them.
  const std::uint32_t mobsProp = c->FindGlobalName("OMFI:HEAD:Mobs");
  // Searches by property alone, as the type isn't needed to tell this value apart; the same is
  // done for CompositionMobs below.
  std::uint32_t mobs = bento::kNone;
  for (std::uint32_t v = c->FirstValue(head); v != bento::kNone; v = c->ValueAt(v).next)
    if (c->ValueAt(v).property == mobsProp) mobs = v;
  ASSERT_NE(mobs, bento::kNone);
  const auto segs = c->ValueSegments(mobs);
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].offset, 895u);
  EXPECT_EQ(segs[1].offset, 1043u);
  EXPECT_EQ(segs[2].offset, 1198u);
  // Reading across segment boundaries, with and without a cursor, gives the same bytes.
  std::uint8_t whole[14], piece[5];
  std::size_t got = 0;
  ASSERT_TRUE(c->ReadValue(mobs, 0, whole, sizeof whole, &got));
  ASSERT_EQ(got, 14u);
  bento::ValueCursor cursor;
  // Pieces of 5 bytes over 14 come back as 5, 5 and 4: the last request is larger than what is
  // left, and got tells how much to compare and how far to move on.
  for (std::uint64_t at = 0; at < 14; at += got) {
    ASSERT_TRUE(c->ReadValue(mobs, at, piece, sizeof piece, &got, &cursor));
    EXPECT_EQ(0, std::memcmp(piece, whole + at, got));
  }
  // The identification list's key resolves through its reference list to the IDNT object.
  const std::uint32_t idList = c->FindValue(head, c->FindGlobalName("OMFI:HEAD:IdentificationList"),
                                            c->FindGlobalName("omfi:ObjRefArray"));
  ASSERT_NE(idList, bento::kNone);
  EXPECT_NE(c->ReferenceListOf(idList), 0u);
  // Two bytes come before the first key, which is why the key is taken at list + 2 and 6 bytes are
  // enough for both.
  std::uint8_t list[6];
  ASSERT_TRUE(c->ReadValue(idList, 0, list, 6, &got));
  bento::ObjectId target = 0;
  ASSERT_TRUE(c->ResolveReference(idList, list + 2, &target));
  EXPECT_EQ(target, 0x100E7u);
  const std::uint32_t idnt = c->FindObject(target);
  ASSERT_NE(idnt, bento::kNone);
  EXPECT_EQ(ReadText(*c, c->FindValue(idnt, 0x10000, 0x10001)), "IDNT");
}

TEST(SampleContainers, Format1FactsOfSimple1x) {
  const std::string path = SamplePath("Simple1x.omf");
  auto c = bento::Container::OpenFile(path, nullptr);
  if (!c) GTEST_SKIP() << path << " is absent";
  EXPECT_EQ(c->tocFormat(), 1);
  EXPECT_EQ(c->label().tocOffset, 0x12B8u);
  EXPECT_EQ(c->label().tocSize, 369u * 24);
  const std::uint32_t head = c->FindObject(1);
  const std::uint32_t seed = c->FindValue(head, bento::kPropTocSeed, bento::kTypeTocValue);
  const auto segs = c->ValueSegments(seed);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(segs[0].immediate);
  // An immediate segment keeps its data in the record, so the offset field is the seed value and
  // not a place in the file.
  EXPECT_EQ(segs[0].offset, 0x000100F9u);
  const std::uint32_t objId = c->FindValue(head, c->FindGlobalName("OMFI:ObjID"), c->FindGlobalName("omfi:ObjectTag"));
  ASSERT_NE(objId, bento::kNone);
  EXPECT_EQ(ReadText(*c, objId), "HEAD");
  // Five records, all but the last continued, make one value.
  const std::uint32_t comp = c->FindGlobalName("OMFI:CompositionMobs");
  std::uint32_t compValue = bento::kNone;
  for (std::uint32_t v = c->FirstValue(head); v != bento::kNone; v = c->ValueAt(v).next)
    if (c->ValueAt(v).property == comp) compValue = v;
  ASSERT_NE(compValue, bento::kNone);
  EXPECT_EQ(c->ValueAt(compValue).segmentCount, 5u);
}

}  // namespace
