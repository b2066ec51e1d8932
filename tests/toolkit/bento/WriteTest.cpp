/*
 * Creates containers in temporary folders and checks what can be read back, before Close and after
 * reopening. The usual order is to define property and type, make an object, set a value, append
 * to it, then Close, which is what puts the file in place. Object IDs carry over to the reopened
 * container, while value indexes are looked up again there. The tests cover the ways to append,
 * how appends merge into segments, values that change their segment layout, refused misuse, and
 * tables of contents too long to be read in one piece.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "BentoTestSupport.h"
#include "support/TempDir.h"

namespace {

std::size_t FilesIn(const std::string& folder) {
  std::size_t n = 0;
  // Looks at the folder itself, not below it; true adds 1 for each regular file, so a leftover
  // working file would show in the count.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::u8path(folder))) n += e.is_regular_file();
  return n;
}

TEST(ContainerWrite, TargetIsReplacedOnlyByASuccessfulClose) {
  TempDir dir;
  const std::string target = dir.File("out.omf");
  ASSERT_TRUE(WriteWholeFile(target, "earlier file"));
  {
    auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, nullptr);
    ASSERT_TRUE(c);
    const bento::ObjectId o = c->NewObject();
    ASSERT_NE(c->SetValue(o, c->DefineProperty("OMFI:A:B"), c->DefineType("omfi:T"), "12345678", 8), bento::kNone);
    EXPECT_EQ(ReadWholeFile(target), "earlier file");  // written beside it, not over it
  }  // dropped without Close
  EXPECT_EQ(ReadWholeFile(target), "earlier file");
  // Dropping the container must also remove the file it was writing beside the target.
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, nullptr);
  ASSERT_TRUE(c);
  // Closing with nothing added still makes a valid container and replaces the earlier file.
  ASSERT_TRUE(c->Close());
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  auto r = bento::Container::OpenFile(target, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ObjectCount(), 1u);  // the TOC object alone
}

TEST(ContainerWrite, AppendedValuesReadBackBeforeAndAfterClose) {
  TempDir dir;
  const std::string target = dir.File("values.omf");
  CapturedError err;
  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::PropertyId pa = c->DefineProperty("OMFI:Test:A"), pb = c->DefineProperty("OMFI:Test:B");
  const bento::TypeId t = c->DefineType("omfi:Test");
  EXPECT_EQ(c->DefineProperty("OMFI:Test:A"), pa);  // one definition per name
  const bento::ObjectId o = c->NewObject();
  // Small values that will grow are set with false as the last argument. "xyz" below is set
  // without it and ends up immediate, with its bytes in the TOC record.
  const std::uint32_t a = c->SetValue(o, pa, t, "", 0, false);
  const std::uint32_t b = c->SetValue(o, pb, t, "xyz", 3);  // kept in the TOC
  const std::uint32_t e = c->SetValue(o, c->DefineProperty("OMFI:Test:Empty"), t, "", 0);
  std::string expect;
  for (int i = 0; i < 300; ++i) {
    const std::string piece = "piece" + std::to_string(i) + ";";
    ASSERT_TRUE(c->AppendValue(a, piece.data(), piece.size()));
    expect += piece;
  }
  EXPECT_EQ(c->ValueAt(a).segmentCount, 1u);  // contiguous appends are one segment
  const bento::ObjectId o2 = c->NewObject();
  // Seven bytes don't fit in a record, so they go to the data area right behind the first value's
  // pieces. The "end" appended next can't join on to them and starts a second segment.
  ASSERT_NE(c->SetValue(o2, pa, t, "between", 7), bento::kNone);
  ASSERT_TRUE(c->AppendValue(a, "end", 3));
  expect += "end";
  EXPECT_EQ(c->ValueAt(a).segmentCount, 2u);
  std::string back(expect.size(), '\0');
  std::size_t got = 0;
  // Reads through the container still being written, so all 301 pieces must be found before Close
  // has run.
  ASSERT_TRUE(c->ReadValue(a, 0, back.data(), back.size(), &got));
  EXPECT_EQ(back, expect);
  ASSERT_TRUE(c->Close()) << err.text;

  auto r = bento::Container::OpenFile(target, Capture(&err));
  ASSERT_TRUE(r) << err.text;
  const std::uint32_t ro = r->FindObject(o);
  const std::uint32_t ra = r->FindValue(ro, r->FindGlobalName("OMFI:Test:A"), r->FindGlobalName("omfi:Test"));
  ASSERT_NE(ra, bento::kNone);
  EXPECT_EQ(r->ValueAt(ra).segmentCount, 2u);
  back.assign(expect.size(), '\0');
  ASSERT_TRUE(r->ReadValue(ra, 0, back.data(), back.size(), &got));
  EXPECT_EQ(back, expect);
  const std::uint32_t rb = r->FindValue(ro, r->FindGlobalName("OMFI:Test:B"), r->FindGlobalName("omfi:Test"));
  ASSERT_NE(rb, bento::kNone);
  auto segs = r->ValueSegments(rb);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_TRUE(segs[0].immediate);
  char three[3];
  ASSERT_TRUE(r->ReadValue(rb, 0, three, 3, &got));
  EXPECT_EQ(std::string(three, 3), "xyz");
  // An empty value is still a value: it must be found by its IDs and have size 0, not be missing.
  const std::uint32_t re = r->FindValue(ro, r->FindGlobalName("OMFI:Test:Empty"), r->FindGlobalName("omfi:Test"));
  ASSERT_NE(re, bento::kNone);
  EXPECT_EQ(r->ValueAt(re).size, 0u);
  (void)b;
  (void)e;
}

// Bytes written in place, filled into a room and copied in continue one another across many
// flushes of the write buffer: one segment, read back the same before and after close.
TEST(ContainerWrite, InPlaceAndCopiedAppendsMakeOneValue) {
  TempDir dir;
  const std::string target = dir.File("inplace.omf");
  CapturedError err;
  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::PropertyId p = c->DefineProperty("OMFI:Test:Data");
  const bento::TypeId t = c->DefineType("omfi:Test");
  const bento::ObjectId o = c->NewObject();
  const std::uint32_t v = c->SetValue(o, p, t, "head", 4, false);
  std::string expect = "head";
  for (int i = 0; i < 70; ++i) {
    // The 3 * i makes the lengths uneven, so piece ends drift against any fixed buffer size; the
    // 70 pieces come to about 4.6 million bytes. The pattern starts at a different byte in
    // neighbouring pieces, so a swapped or shifted piece shows.
    std::string piece(65536 + 3 * i, '\0');
    for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<char>(k * 7 + i);
    // In each run of six pieces, 2 and 5 are copied in, 0 goes through a room, and 1, 3 and 4 are
    // written in place, so the ways to append follow one another in different orders.
    if (i % 3 == 2) {
      ASSERT_TRUE(c->AppendValue(v, piece.data(), piece.size()));
    } else if (i % 6 == 0) {
      // A room larger than what fills it: only the filled bytes go in.
      std::uint8_t* room = c->AppendRoom(v, piece.size() + 100);
      ASSERT_NE(room, nullptr);
      std::copy(piece.begin(), piece.end(), room);
      ASSERT_TRUE(c->CommitRoom(v, piece.size()));
    } else {
      // The value already counts the full length here and no commit follows, so the bytes are
      // filled in before the next call on the container.
      std::uint8_t* to = c->AppendValueInPlace(v, piece.size());
      ASSERT_NE(to, nullptr);
      std::copy(piece.begin(), piece.end(), to);
    }
    expect += piece;
  }
  // One segment also shows that the 100 spare bytes of each room left no gap: the next piece
  // started right behind the committed ones.
  EXPECT_EQ(c->ValueAt(v).segmentCount, 1u);
  std::string back(expect.size(), '\0');
  std::size_t got = 0;
  ASSERT_TRUE(c->ReadValue(v, 0, back.data(), back.size(), &got));
  // Compared as a bool, since EXPECT_EQ would print megabytes of text on a failure.
  EXPECT_TRUE(back == expect);
  ASSERT_TRUE(c->Close()) << err.text;
  auto r = bento::Container::OpenFile(target, Capture(&err));
  ASSERT_TRUE(r) << err.text;
  const std::uint32_t rv = r->FindValue(r->FindObject(o), r->FindGlobalName("OMFI:Test:Data"), r->FindGlobalName("omfi:Test"));
  ASSERT_NE(rv, bento::kNone);
  back.assign(expect.size(), '\0');
  ASSERT_TRUE(r->ReadValue(rv, 0, back.data(), back.size(), &got));
  EXPECT_EQ(got, expect.size());
  EXPECT_TRUE(back == expect);
}

// A room holds nothing until committed: one left open is dropped by the next write, a commit
// beyond it or for another value is refused, and a commit of nothing adds nothing.
TEST(ContainerWrite, RoomsHoldOnlyWhatIsCommitted) {
  TempDir dir;
  const std::string target = dir.File("rooms.omf");
  CapturedError err;
  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::PropertyId p = c->DefineProperty("OMFI:Test:Data");
  const bento::TypeId t = c->DefineType("omfi:Test");
  const bento::ObjectId o = c->NewObject(), other = c->NewObject();
  const std::uint32_t v = c->SetValue(o, p, t, "head", 4, false);
  const std::uint32_t w = c->SetValue(other, p, t, "tail", 4, false);
  // The x bytes mark the room that must vanish; one of them in the final text would mean it was
  // written.
  std::memset(c->AppendRoom(v, 64), 'x', 64);
  ASSERT_TRUE(c->AppendValue(w, "more", 4));  // the open room is dropped, not written
  // Refused although 8 is within the 64 asked for, because the append to the other value closed
  // that room.
  EXPECT_FALSE(c->CommitRoom(v, 8));
  std::uint8_t* room = c->AppendRoom(v, 16);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "abcdefgh", 8);
  EXPECT_FALSE(c->CommitRoom(w, 8));
  // A room is asked for again before each further commit, so each check stands on its own and
  // doesn't depend on what a refused commit leaves open.
  room = c->AppendRoom(v, 16);
  std::memcpy(room, "abcdefgh", 8);
  EXPECT_FALSE(c->CommitRoom(v, 17));
  room = c->AppendRoom(v, 16);
  // Succeeds but leaves the value at "head"; the commit of 8 bytes below is the only one that adds
  // to it.
  EXPECT_TRUE(c->CommitRoom(v, 0));
  room = c->AppendRoom(v, 16);
  std::memcpy(room, "abcdefgh", 8);
  ASSERT_TRUE(c->CommitRoom(v, 8));
  ASSERT_TRUE(c->Close()) << err.text;
  auto r = bento::Container::OpenFile(target, Capture(&err));
  ASSERT_TRUE(r) << err.text;
  const auto property = r->FindGlobalName("OMFI:Test:Data"), type = r->FindGlobalName("omfi:Test");
  for (const auto& [object, expect] : {std::pair{o, std::string("headabcdefgh")}, std::pair{other, std::string("tailmore")}}) {
    const std::uint32_t rv = r->FindValue(r->FindObject(object), property, type);
    ASSERT_NE(rv, bento::kNone);
    // Larger than both values, 12 and 8 bytes. A read past the end of a value succeeds and reports
    // the shorter count, so the comparison goes by got.
    std::string back(32, '\0');
    std::size_t got = 0;
    ASSERT_TRUE(r->ReadValue(rv, 0, back.data(), back.size(), &got));
    EXPECT_EQ(back.substr(0, got), expect);
  }
}

// A value keeps its bytes whether the table holds its one segment in the value record or in a
// segment list: a segment grown past what the record holds, and a value with several segments
// that is then replaced by an immediate one.
TEST(ContainerWrite, ValuesReadBackAcrossTheirSegmentLayouts) {
  TempDir dir;
  const std::string target = dir.File("layouts.omf");
  CapturedError err;
  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::PropertyId grown = c->DefineProperty("OMFI:Test:Grown"), replaced = c->DefineProperty("OMFI:Test:Replaced");
  const bento::TypeId t = c->DefineType("omfi:Test");
  const bento::ObjectId o = c->NewObject();
  const std::uint32_t g = c->SetValue(o, grown, t, "", 0, false);
  // Four bytes short of 2^28. The 8 bytes appended after the reserved part take the segment to
  // 268435460, 4 past 2^28, so it crosses that length while it grows and must still be one
  // segment.
  const std::uint64_t reserved = (std::uint64_t{1} << 28) - 4;
  ASSERT_TRUE(c->ReserveValue(g, reserved));
  ASSERT_TRUE(c->AppendValue(g, "12345678", 8));
  const std::uint32_t r = c->SetValue(o, replaced, t, "abcdef", 6);
  // Written between "abcdef" and "gh" so that the second can't join the first, which gives the
  // value its two segments.
  ASSERT_NE(c->SetValue(c->NewObject(), grown, t, "between", 7), bento::kNone);
  ASSERT_TRUE(c->AppendValue(r, "gh", 2));
  EXPECT_EQ(c->ValueAt(r).segmentCount, 2u);
  // Setting the same object, property and type again replaces the value under the same index. Both
  // old segments must go, leaving one that holds "xy".
  ASSERT_EQ(c->SetValue(o, replaced, t, "xy", 2), r);

  // Reads only the given bytes at the given place, which spares reading the 268 million reserved
  // bytes in front of "12345678". Used on both the writing and the reopened container, so the two
  // must agree.
  auto expect = [](bento::Container& k, std::uint32_t value, std::uint64_t size, std::uint64_t at, const std::string& bytes) {
    EXPECT_EQ(k.ValueAt(value).size, size);
    EXPECT_EQ(k.ValueAt(value).segmentCount, 1u);
    std::string back(bytes.size(), '\0');
    std::size_t got = 0;
    ASSERT_TRUE(k.ReadValue(value, at, back.data(), back.size(), &got));
    EXPECT_EQ(back, bytes);
  };
  expect(*c, g, reserved + 8, reserved, "12345678");
  expect(*c, r, 2, 0, "xy");
  ASSERT_TRUE(c->Close()) << err.text;

  auto back = bento::Container::OpenFile(target, Capture(&err));
  ASSERT_TRUE(back) << err.text;
  const std::uint32_t bo = back->FindObject(o);
  const bento::TypeId bt = back->FindGlobalName("omfi:Test");
  expect(*back, back->FindValue(bo, back->FindGlobalName("OMFI:Test:Grown"), bt), reserved + 8, reserved, "12345678");
  expect(*back, back->FindValue(bo, back->FindGlobalName("OMFI:Test:Replaced"), bt), 2, 0, "xy");
}

TEST(ContainerWrite, MisuseIsReportedNotObeyed) {
  TempDir dir;
  CapturedError err;
  auto c = bento::Container::Create(dir.File("m.omf"), bento::kLabelFlagsLittleEndian, Capture(&err));
  ASSERT_TRUE(c);
  const bento::ObjectId o = c->NewObject();
  // The ID was just handed out by NewObject, so asking for it by number is a clash.
  EXPECT_FALSE(c->NewObjectWithId(o));
  EXPECT_EQ(err.code, bento::kErrBadUse);
  // Neither the property nor the type was ever defined here, which is reported apart from a wrong
  // object.
  EXPECT_EQ(c->SetValue(o, 0x10999, 0x10998, "x", 1), bento::kNone);
  EXPECT_EQ(err.code, bento::kErrUndefinedId);
  // Property 2 and type 19 need no definition, so the unknown object is the only thing wrong.
  EXPECT_EQ(c->SetValue(0x777777, 2, 19, "x", 1), bento::kNone);
  EXPECT_EQ(err.code, bento::kErrBadUse);
  EXPECT_NE(err.text.find("\"" + dir.File("m.omf") + "\""), std::string::npos);
  // The parent folder doesn't exist, so Create has nowhere to write and returns null.
  EXPECT_FALSE(bento::Container::Create(dir.File("no such folder") + "/x.omf", 0, Capture(&err)));
  EXPECT_EQ(err.code, bento::kErrCreate);
}

}  // namespace

namespace {

// Tables of contents longer than the reader's window (a few megabytes) are read in pieces; values
// on both sides of every piece boundary must come out whole.
TEST(ContainerWrite, LongTablesOfContentsReadBack) {
  TempDir dir;
  const std::string target = dir.File("long.omf");
  auto c = bento::Container::Create(target, bento::kLabelFlagsLittleEndian, nullptr);
  ASSERT_TRUE(c);
  const bento::PropertyId p = c->DefineProperty("OMFI:Test:N");
  const bento::TypeId t = c->DefineType("omfi:Int32");
  constexpr std::uint32_t kObjects = 250000;  // 24-byte records: about 6 MB of TOC
  // Each object stores its own running number, which ties a value to its object when they are read
  // back.
  for (std::uint32_t i = 0; i < kObjects; ++i) ASSERT_NE(c->SetValue(c->NewObject(), p, t, &i, 4), bento::kNone);
  ASSERT_TRUE(c->Close());
  auto r = bento::Container::OpenFile(target, nullptr);
  ASSERT_TRUE(r);
  // 250000 records of 24 bytes are 6000000 bytes, well over the 4194304 checked here, so the table
  // can't fit a window of that size.
  EXPECT_GT(r->label().tocSize, 4u << 20);
  // The three others are the TOC object, the property and the type.
  EXPECT_EQ(r->ObjectCount(), kObjects + 3);
  for (std::uint32_t oi = 0; oi < r->ObjectCount(); ++oi) {
    const bento::Object& o = r->ObjectAt(oi);
    if (o.kind != bento::ObjectKind::kApplication || o.id == bento::kTocObjectId) continue;
    // The property and type IDs of the writing container are used directly, as the file keeps them
    // unchanged.
    const std::uint32_t v = r->FindValue(oi, p, t);
    ASSERT_NE(v, bento::kNone);
    std::uint32_t n = 0;
    std::size_t got = 0;
    ASSERT_TRUE(r->ReadValue(v, 0, &n, 4, &got));
    // The property took 0x10000 and the type 0x10001, so the first object is 0x10002 and holds 0;
    // object 0x10005 must hold 3.
    ASSERT_EQ(n, o.id - 0x10002) << o.id;
  }
}

TEST(ContainerWrite, LongFormat2TablesOfContentsReadBack) {
  // Over four megabytes of empty blocks, then one value.
  std::vector<std::uint8_t> toc;
  for (int block = 0; block < 4200; ++block) {
    // Code 24 ends a block at its first byte, and 1023 bytes of filler complete it. 4200 such
    // blocks make 4300800 bytes, past 4 * 1024 * 1024 = 4194304, so the single value sits beyond
    // the first four megabytes.
    toc.push_back(24);
    toc.resize(toc.size() + 1023, 0xFF);
  }
  Put8(toc, 1);
  for (std::uint32_t w : {5u, 2u, 19u}) Put32(toc, w);
  Put8(toc, 13);
  // Stored low byte first, this is 61 62 63 64 in hex, the text "abcd", kept in the entry itself;
  // the container has no data area to point to.
  Put32(toc, 0x64636261);
  while (toc.size() % 4) toc.push_back(0xFF);
  auto c = bento::Container::Open(bento::MemoryBytes(MakeFormat2Container({}, toc)), "blocks.omf", nullptr);
  ASSERT_TRUE(c);
  const std::uint32_t o = c->FindObject(5);
  ASSERT_NE(o, bento::kNone);
  char abcd[4];
  std::size_t got = 0;
  ASSERT_TRUE(c->ReadValue(c->FindValue(o, 2, 19), 0, abcd, 4, &got));
  EXPECT_EQ(std::string(abcd, 4), "abcd");
}

}  // namespace
