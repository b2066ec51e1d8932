/*
 * Opens damaged containers and checks that each is refused with the matching error code. The bytes
 * are either a sample file copied and patched at fixed places in its label or table of contents,
 * or entries joined by hand and passed to MakeFormat2Container. One table pairs the bytes with the
 * expected code, and one loop opens them all from memory. Two further tests cover repeated
 * headers, which are legal and continue a value, and the exact wording of label errors. The tests
 * that load samples skip when those are absent.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BentoTestSupport.h"
#include "bento/Endian.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Set32(Bytes& b, std::size_t at, std::uint32_t v) { bento::Store32LE(&b[at], v); }
void Set16(Bytes& b, std::size_t at, std::uint16_t v) { bento::Store16LE(&b[at], v); }

// Hand-built format-2 TOC pieces.
Bytes NewObject(std::uint32_t o, std::uint32_t p, std::uint32_t t) {
  // Code 1 opens an object and takes 13 bytes: the code itself, then object, property and type IDs
  // of four bytes each.
  Bytes b{1};
  Put32(b, o);
  Put32(b, p);
  Put32(b, t);
  return b;
}
// Codes used below: 2 changes property and type within the current object; 5 gives offset and
// length of a segment, and 6 does the same for one that is continued; 13 holds four bytes of value
// data itself; 15 names the object with the reference list; 25 has a 64-bit offset and length. No
// padding follows the code, so Code(5, {0, 4}) is 9 bytes.
Bytes Code(std::uint8_t code, std::initializer_list<std::uint32_t> words) {
  Bytes b{code};
  for (auto w : words) Put32(b, w);
  return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Adds no NUL, so a well-formed name needs a zero byte joined after it.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(MalformedContainers, EachGivesTheContainerError) {
  const Bytes v2 = ReadBytes(SamplePath("Simple2x.omf"));
  const Bytes v1 = ReadBytes(SamplePath("Simple1x.omf"));
  if (v1.empty() || v2.empty()) GTEST_SKIP() << "samples absent";
  // TOC starts, 5652 and 4792 in decimal. The patches fit these exact samples: one TOC has 9044
  // bytes, the other 369 records of 24 bytes.
  const std::size_t toc2 = 0x1614, toc1 = 0x12B8;
  auto from = [](const Bytes& base, std::function<void(Bytes&)> change) {
    Bytes b = base;
    change(b);
    return b;
  };
  // 14 characters: a segment of length 14 leaves the name without its NUL, while 15 also takes in
  // the zero byte that the duplicate case joins on.
  const Bytes name = Text("OMFI:Test:Name");
  // Label patches count back from the end of the file: magic at 24, major version at 12, minor at
  // 10, TOC offset at 8, TOC size at 4. A minor of 1 is a bad version in the format 2 label, but
  // in the format 1 label it calls for the extended magic, so the same edit expects two different
  // codes.
  struct Case {
    const char* what;
    // Format 1 patches count in 24-byte records: property at 4, data offset at 12, flags in the
    // last two bytes, where the value 2 marks a continued record. 369 * 24 - 4 = 8852 is no whole
    // number of records, and the flag on the last record promises a successor that can't come.
    Bytes file;
    int code;
  } cases[] = {
      {"empty file", Bytes{}, bento::kErrLabelRead},
      {"truncated label", Bytes(v2.end() - 10, v2.end()), bento::kErrLabelRead},
      {"bad magic", from(v2, [](Bytes& b) { b[b.size() - 24] = 0xA3; }), bento::kErrBadMagic},
      {"version 3.0", from(v2, [](Bytes& b) { Set16(b, b.size() - 12, 3); }), bento::kErrBadVersion},
      {"version 2.1", from(v2, [](Bytes& b) { Set16(b, b.size() - 10, 1); }), bento::kErrBadVersion},
      {"extended magic missing", from(v1, [](Bytes& b) { Set16(b, b.size() - 10, 1); }), bento::kErrExtraMagic},
      {"TOC beyond the end", from(v2, [](Bytes& b) { Set32(b, b.size() - 8, static_cast<std::uint32_t>(b.size())); }),
       bento::kErrTocOutside},
      {"TOC larger than the file", from(v2, [](Bytes& b) { Set32(b, b.size() - 4, 0xFFFFFF00u); }),
       bento::kErrTocOutside},
      {"TOC running into the label", from(v2, [](Bytes& b) { Set32(b, b.size() - 4, 9044 + 4); }),
       bento::kErrTocOutside},
      {"format 2 segment outside the file", from(v2, [&](Bytes& b) { Set32(b, toc2 + 0x2E + 5, 0xFFFFFFF0u); }),
       bento::kErrEntryOutside},
      {"format 2 reserved code", from(v2, [&](Bytes& b) { b[toc2] = 0x10; }), bento::kErrTocSyntax},
      {"format 1 segment outside the file", from(v1, [&](Bytes& b) { Set32(b, toc1 + 2 * 24 + 12, 0xFFFFFF00u); }),
       bento::kErrEntryOutside},
      {"format 1 partial record", from(v1, [](Bytes& b) { Set32(b, b.size() - 4, 369 * 24 - 4); }),
       bento::kErrTocSyntax},
      {"format 1 last record continued", from(v1, [&](Bytes& b) { b[toc1 + 369 * 24 - 2] |= 2; }),
       bento::kErrSegmentChain},
      {"format 1 undefined property", from(v1, [&](Bytes& b) { Set32(b, toc1 + 5 * 24 + 4, 0x00ABCDEF); }),
       bento::kErrUndefinedId},
      {"value data before any object", MakeFormat2Container({}, Code(13, {0})), bento::kErrTocSyntax},
      {"entry cut off", MakeFormat2Container({}, Bytes{1, 5, 0, 0}), bento::kErrTocSyntax},
      {"entry across a block boundary", [] {
         // An entry must fit in one 1024-byte block. Starting at 1020, the 13-byte header has 4
         // bytes in the first block and 9 in the next.
         Bytes toc(1020, 0xFF);
         const Bytes o = NewObject(5, 2, 19);
         toc.insert(toc.end(), o.begin(), o.end());
         while (toc.size() % 4) toc.push_back(0xFF);
         return MakeFormat2Container({}, toc);
       }(), bento::kErrTocSyntax},
      {"length that overflows", MakeFormat2Container(Bytes(16), Join({NewObject(5, 2, 19), Code(25, {0, 16, 0xFFFFFFFFu, 0xFFFFFFF8u})})),
       bento::kErrEntryOutside},
      {"continued value that never ends", MakeFormat2Container(Bytes(8), Join({NewObject(5, 2, 19), Code(6, {0, 4})})),
       bento::kErrSegmentChain},
      {"continued value cut by a header",
       MakeFormat2Container(Bytes(8), Join({NewObject(5, 2, 19), Code(6, {0, 4}), NewObject(6, 2, 19), Code(5, {0, 4})})),
       bento::kErrSegmentChain},
      {"reference list that is no object",
       MakeFormat2Container(Bytes(8), Join({NewObject(5, 2, 19), Code(15, {0x12345}), Code(5, {0, 4})})),
       bento::kErrBadReferences},
      {"reference list larger than the file",
       MakeFormat2Container(Bytes(64), Join({NewObject(5, 2, 19), Code(15, {0x10000}), Code(5, {0, 4}),
                                             NewObject(0x10000, 31, 32), Code(6, {0, 64}), Code(6, {0, 64}),
                                             Code(6, {0, 64}), Code(6, {0, 64}), Code(5, {0, 64})})),
       bento::kErrBadReferences},
      {"reference list out of place", MakeFormat2Container(Bytes(8), Join({NewObject(5, 2, 19), Code(5, {0, 4}), Code(15, {5})})),
       bento::kErrTocSyntax},
      {"updating container", MakeFormat2Container({}, Join({NewObject(1, 8, 19), Code(13, {0})})), bento::kErrUpdating},
      {"name without its NUL", MakeFormat2Container(name, Join({NewObject(0x10000, 24, 21), Code(5, {0, 14})})),
       bento::kErrBadName},
      {"name longer than any name", MakeFormat2Container(Bytes(4000, 'a'), Join({NewObject(0x10000, 24, 21), Code(5, {0, 4000})})),
       bento::kErrBadName},
      {"duplicate names",
       MakeFormat2Container(Join({name, Bytes{0}}),
                            Join({NewObject(0x10000, 24, 21), Code(5, {0, 15}), NewObject(0x10001, 24, 21), Code(5, {0, 15})})),
       bento::kErrBadName},
      // Name entries over the same 1000 bytes would need far more memory than the file has.
      {"names that reuse the same bytes", [] {
         Bytes data(1000, 'a');
         data.back() = 0;
         Bytes toc;
         for (std::uint32_t i = 0; i < 40; ++i) {  // one TOC block
           // Entry i covers bytes i to 999, so all 40 names differ and share the final NUL; they
           // can't be refused as duplicates. Their lengths add up to 39220 bytes, out of 1000
           // bytes of data.
           const Bytes o = NewObject(0x10000 + i, 24, 21), s = Code(5, {i, 1000 - i});
           toc.insert(toc.end(), o.begin(), o.end());
           toc.insert(toc.end(), s.begin(), s.end());
         }
         return MakeFormat2Container(data, toc);
       }(), bento::kErrBadName},
      // A value record names its (property, type) pair by a 20-bit index.
      {"more property and type pairs than a table names", [] {
         Bytes toc;
         // 1024 properties times 1025 types make 1049600 pairs, 1024 more than the 1048576 that 20
         // bits can number.
         for (std::uint32_t p = 0; p < 1024; ++p)
           for (std::uint32_t t = 0; t < 1025; ++t) {
             const Bytes o = NewObject(5, 100 + p, 2000 + t);
             // Moves an entry that would straddle two blocks to the next one: after 78 headers the
             // size is 1014, the next header would reach byte 1026, so filler is added up to 1024.
             if (toc.size() / 1024 != (toc.size() + o.size() - 1) / 1024) toc.resize((toc.size() / 1024 + 1) * 1024, 0xFF);
             toc.insert(toc.end(), o.begin(), o.end());
           }
         toc.resize((toc.size() + 3) / 4 * 4, 0xFF);
         return MakeFormat2Container({}, toc);
       }(), bento::kErrTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a code left by an earlier one can't satisfy the check.
    CapturedError err;
    auto container = bento::Container::Open(bento::MemoryBytes(c.file), "bad.omf", Capture(&err));
    EXPECT_FALSE(container);
    EXPECT_EQ(err.code, c.code) << err.text;
    EXPECT_FALSE(err.text.empty());
  }
}

// A second header for an (object, property, type) an object already has continues that value;
// the same pair in another object is a value of its own.
TEST(MalformedContainers, RepeatedHeadersContinueOneValue) {
  // Object 5 gets "ABCD" for property 2, then "WX" for property 3, then a second header for
  // property 2 whose segment at 4 adds "WXYZ". Property 2 still comes first in the list, since its
  // value was made first. Object 6 repeats both pairs and must get values of its own, "AB" and
  // "CD".
  const Bytes file = MakeFormat2Container(
      Text("ABCDWXYZ"), Join({NewObject(5, 2, 19), Code(5, {0, 4}), Code(2, {3, 19}), Code(5, {4, 2}),
                              Code(2, {2, 19}), Code(5, {4, 4}), NewObject(6, 2, 19), Code(5, {0, 2}),
                              Code(2, {3, 19}), Code(5, {2, 2})}));
  CapturedError err;
  auto c = bento::Container::Open(bento::MemoryBytes(file), "repeats.omf", Capture(&err));
  ASSERT_TRUE(c) << err.text;
  auto values = [&](bento::ObjectId id) {
    std::string out;
    const std::uint32_t oi = c->FindObject(id);
    for (std::uint32_t v = c->FirstValue(oi); v != bento::kNone; v = c->ValueAt(v).next) {
      const bento::Value val = c->ValueAt(v);
      std::string bytes(static_cast<std::size_t>(val.size), '?');
      std::size_t got = 0;
      EXPECT_TRUE(c->ReadValue(v, 0, bytes.data(), bytes.size(), &got));
      out += std::to_string(val.property) + ":" + bytes + " ";
    }
    return out;
  };
  EXPECT_EQ(values(5), "2:ABCDWXYZ 3:WX ");
  EXPECT_EQ(values(6), "2:AB 3:CD ");
}

TEST(MalformedContainers, LabelErrorTextsNameTheContainer) {
  const Bytes v2 = ReadBytes(SamplePath("Simple2x.omf"));
  if (v2.empty()) GTEST_SKIP() << "samples absent";
  CapturedError err;
  Bytes bad = v2;
  Set16(bad, bad.size() - 12, 3);
  EXPECT_FALSE(bento::Container::Open(bento::MemoryBytes(bad), "My File.omf", Capture(&err)));
  EXPECT_EQ(err.text, "Invalid version fields in label for container \"My File.omf\" - expected 2.0, got 3.0");
  bad = v2;
  // The last of the eight magic bytes, which start 24 bytes before the end.
  bad[bad.size() - 17] = 0;
  EXPECT_FALSE(bento::Container::Open(bento::MemoryBytes(bad), "My File.omf", Capture(&err)));
  EXPECT_EQ(err.text,
            "Invalid magic byte sequence in label for container \"My File.omf\" - expected \"A4434DA5486472D7\", got "
            "\"A4434DA548647200\"");
  EXPECT_FALSE(bento::Container::Open(bento::MemoryBytes(Bytes(5)), "tiny", Capture(&err)));
  EXPECT_EQ(err.text, "Incorrect byte length read while reading label from container \"tiny\"!");
}

}  // namespace
