/*
 * Checks that a file with its numbers stored most significant byte first lists the same as its
 * little-endian original. Each sample is copied through an edit that reverses the numbers by
 * property type and changes the byte order marks, and both files are then listed and compared as
 * text. Constant and control point values are typed only as plain data, so their data kinds are
 * collected from the source container before the copy starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "BentoTestSupport.h"
#include "Listing.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A number that would run past the end is left alone, so short or empty values pass through
// unchanged.
void Swap(Bytes& b, std::size_t at, std::size_t width) {
  if (at + width <= b.size()) std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + width));
}

// Swaps each whole number from the given offset on; with offset 2 and width 4, a 10-byte value has
// those at 2 and 6 turned.
void SwapAll(Bytes& b, std::size_t from, std::size_t width) {
  for (std::size_t at = from; at + width <= b.size(); at += width) Swap(b, at, width);
}

// The data kind of every value object (CVAL, CTLP), whose bytes are numbers only for some kinds.
std::map<bento::ObjectId, std::string> DataKinds(bento::Container& c) {
  std::map<bento::ObjectId, std::string> out;
  const std::uint32_t kindProp = c.FindGlobalName("OMFI:CPNT:DataKind"), pointKind = c.FindGlobalName("OMFI:CTLP:DataKind");
  const std::uint32_t idProp = c.FindGlobalName("OMFI:DDEF:DataKindID");
  for (std::uint32_t oi = 0; oi < c.ObjectCount(); ++oi) {
    for (std::uint32_t v = c.FirstValue(oi); v != bento::kNone; v = c.ValueAt(v).next) {
      if (c.ValueAt(v).property != kindProp && c.ValueAt(v).property != pointKind) continue;
      std::uint8_t key[4];
      std::size_t got = 0;
      bento::ObjectId target = 0;
      // The value holds a four-byte reference key, which has meaning only together with the value
      // it was read from. It is resolved to an object ID and then to that object's index; values
      // that fail on the way are skipped.
      if (!c.ReadValue(v, 0, key, 4, &got) || got != 4 || !c.ResolveReference(v, key, &target)) continue;
      const std::uint32_t ddef = c.FindObject(target);
      if (ddef == bento::kNone) continue;
      for (std::uint32_t d = c.FirstValue(ddef); d != bento::kNone; d = c.ValueAt(d).next) {
        if (c.ValueAt(d).property != idProp) continue;
        std::string name(static_cast<std::size_t>(c.ValueAt(d).size), '\0');
        c.ReadValue(d, 0, name.data(), name.size(), &got);
        // Going through c_str() cuts the name at its first null, so stored terminators do not
        // spoil the later comparisons.
        out[c.ObjectAt(oi).id] = name.c_str();
      }
    }
  }
  return out;
}

// Every number of the file turned to most significant byte first, and the file said to be so.
ValueEdit ToBigEndian(std::map<bento::ObjectId, std::string> kinds) {
  // The map is captured by value, so the returned edit does not depend on the caller's copy
  // staying alive.
  return [kinds](bento::ObjectId o, const std::string& p, std::string& t, Bytes& b) {
    static const std::set<std::string> two = {
        "omfi:Int16", "omfi:UInt16", "omfi:Short", "omfi:Ushort", "omfi:FadeType", "omfi:InterpKind",
        "omfi:EditHintType", "omfi:AttrKind", "omfi:TrackType", "omfi:PhysicalMobType", "omfi:CharSetType",
        "omfi:EdgeType", "omfi:FilmType", "omfi:TapeCaseType", "omfi:VideoSignalType", "omfi:TapeFormatType",
        "omfi:ColorSpace", "omfi:DirectionCode", "omfi:LayoutType", "omfi:PulldownKindType", "omfi:PhaseFrameType",
        "omfi:PulldownDirectionType"};
    static const std::set<std::string> four = {"omfi:Int32",     "omfi:UInt32",        "omfi:Long",
                                               "omfi:Ulong",     "omfi:Position32",    "omfi:Length32",
                                               "omfi:ArgIDType", "omfi:UsageCodeType", "omfi:JPEGTableIDType",
                                               "omfi:Rational",  "omfi:ExactEditRate", "omfi:UID",
                                               "omfi:Int32Array"};
    // The marks are tested by property name before any type, so they are set to MM and not swapped
    // as numbers.
    if (p == "OMFI:HEAD:ByteOrder" || p == "OMFI:ByteOrder" || p == "OMFI:IDNT:IDByteOrder") {
      b = {'M', 'M'};
    } else if (two.count(t)) {
      SwapAll(b, 0, 2);
    } else if (four.count(t)) {
      SwapAll(b, 0, 4);
    } else if (t == "omfi:Int64" || t == "omfi:Position64" || t == "omfi:Length64") {
      Swap(b, 0, 8);
    } else if (t == "omfi:TimeStamp") {
      Swap(b, 0, 4);
    } else if (t == "omfi:ProductVersion") {
      SwapAll(b, 0, 2);
    } else if (t == "omfi:ObjRefArray") {
      Swap(b, 0, 2);  // the references themselves are the container's
    } else if (t == "omfi:MobIndex") {
      Swap(b, 0, 2);
      // After a two-byte count come entries of 20 bytes. The first 12 are three separate four-byte
      // numbers, and the other 8 stay as they are.
      for (std::size_t at = 2; at + 20 <= b.size(); at += 20) Swap(b, at, 4), Swap(b, at + 4, 4), Swap(b, at + 8, 4);
    } else if (t == "omfi:Position32Array") {
      Swap(b, 0, 2);
      SwapAll(b, 2, 4);
    } else if (t == "omfi:ColorSitingType") {
      // This type occurs in two widths, so the size of the value decides.
      Swap(b, 0, b.size() == 4 ? 4 : 2);
    } else if (t == "omfi:DataValue" && (p == "OMFI:CVAL:Value" || p == "OMFI:CTLP:Value")) {
      auto k = kinds.find(o);
      // An object without a known data kind gets an empty name, matches nothing below and keeps
      // its bytes. A rational is swapped as two four-byte halves, not as one eight-byte number.
      const std::string kind = k == kinds.end() ? "" : k->second;
      if (kind == "omfi:data:Int16" || kind == "omfi:data:UInt16") Swap(b, 0, 2);
      else if (kind == "omfi:data:Int32" || kind == "omfi:data:UInt32" || kind == "omfi:data:Rational") SwapAll(b, 0, 4);
    }
    return true;
  };
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

TEST(ByteOrder, BigEndianFilesListAsTheirLittleEndianOriginals) {
  const auto files = SampleOmfFiles();
  if (files.empty()) GTEST_SKIP() << "samples absent";
  TempDir dir;
  // Raw media that a sample names by a relative path goes beside the copies too.
  for (const char* raw : {"aifc.raw", "wave.raw"})
    ASSERT_TRUE(WriteWholeFile(dir.File(raw), ReadWholeFile(SamplePath(raw))));
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto from = bento::Container::OpenFile(path, nullptr);
    ASSERT_TRUE(from);
    std::string error;
    ASSERT_TRUE(CopyContainer(*from, dir.File("mm.omf"), &error, ToBigEndian(DataKinds(*from)))) << error;
    const std::string little = ListOmfFile(path);
    const std::string big = ListOmfFile(dir.File("mm.omf"));
    // The copy's container is a format-1 one, so a 1.x file in a newer container becomes plain 1.x.
    const std::string expect = Replace(little, "revision: IMA", "revision: 1.x");
    // The listing shows the byte order in two spellings, and both have to be changed in the
    // expected text.
    EXPECT_EQ(big, Replace(Replace(expect, "byteorder: II", "byteorder: MM"), " byteorder=II", " byteorder=MM"));
  }
}

}  // namespace
