/*
 * Checks that damaged OMF content shows up in the listing as an error code or a reduced result,
 * and that the listing still runs to its end line. Each case copies a sample through an edit
 * callback, which is handed a value's object, property, type and bytes and may change them or
 * return false to leave the value out. The copy is then listed from memory and searched for the
 * case's expected text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BentoTestSupport.h"
#include "Listing.h"
#include "bento/Endian.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A sample copied with one change; the copy's container is sound, its OMF content is not.
std::string Damaged(const std::string& sample, const ValueEdit& edit) {
  // Each failure here gives an empty string, which the test asserts against, so a copy that could
  // not be made is not taken for a damaged file.
  auto from = bento::Container::OpenFile(SamplePath(sample), nullptr);
  if (!from) return {};
  TempDir dir;
  std::string error;
  if (!CopyContainer(*from, dir.File("bad.omf"), &error, edit)) return {};
  return ReadWholeFile(dir.File("bad.omf"));
}

// Object 0 stands for any object. With 1 given, only that object loses its class and the others
// keep theirs.
ValueEdit Drop(const std::string& property, bento::ObjectId object = 0) {
  return [=](bento::ObjectId o, const std::string& p, std::string&, Bytes&) {
    return !(p == property && (object == 0 || o == object));
  };
}

// Returns true for each value, so nothing is left out; the change is made to all values of the
// property, not just the first.
ValueEdit Rewrite(const std::string& property, std::function<void(Bytes&)> change) {
  return [=](bento::ObjectId, const std::string& p, std::string&, Bytes& b) {
    if (p == property) change(b);
    return true;
  };
}

// The first SEQU of Simple2x refers to itself in place of its first component.
ValueEdit SelfReferringSequence() {
  // The flag is shared through a pointer so that copies of the callback agree on whether the first
  // sequence has been seen.
  auto seen = std::make_shared<bool>(false);
  return [seen](bento::ObjectId o, const std::string& p, std::string&, Bytes& b) {
    // Six bytes are the two before the first reference plus its four, the least that the store at
    // offset 2 needs.
    if (p == "OMFI:SEQU:Components" && !*seen && b.size() >= 6) {
      *seen = true;
      bento::Store32LE(&b[2], o);
    }
    return true;
  };
}

TEST(MalformedFiles, GiveErrorCodesNotCrashes) {
  if (SampleOmfFiles().empty()) GTEST_SKIP() << "samples absent";
  // The space that ends an expected code keeps longer numbers out: "24 " does not match "240 ".
  struct Case {
    const char* what;
    const char* sample;
    ValueEdit edit;
    const char* expect;  // in the listing
  } cases[] = {
      {"HEAD without its class", "Simple2x.omf", Drop("OMFI:OOBJ:ObjClass", 1), "!error open: 24 "},
      {"HEAD without its byte order", "Simple2x.omf", Drop("OMFI:HEAD:ByteOrder"), "!error open: 207 "},
      {"HEAD with a foreign byte order", "Simple2x.omf", Rewrite("OMFI:HEAD:ByteOrder", [](Bytes& b) { b = {'X', 'Y'}; }),
       "!error open: 207 "},
      {"HEAD without its mob list", "Simple2x.omf", Drop("OMFI:HEAD:Mobs"), "mobs: total=0 "},
      {"1.x HEAD without its mob index", "Simple1x.omf", Drop("OMFI:CompositionMobs"),
       "mobs: total=0 "},
      {"reference to a missing object", "Simple2x.omf",
       Rewrite("OMFI:MSLT:Segment", [](Bytes& b) { bento::Store32LE(b.data(), 0x00FFFFF0); }),
       "!error track: 117 "},
      {"null reference", "Simple2x.omf", Rewrite("OMFI:MSLT:Segment", [](Bytes& b) { b.assign(b.size(), 0); }),
       "!error track: 116 "},
      {"sequence that contains itself", "Simple2x.omf", SelfReferringSequence(), "208 "},
      {"length stored as text", "Simple2x.omf",
       [](bento::ObjectId, const std::string& p, std::string& type, Bytes&) {
         // Only the type name changes; the bytes stay as they were.
         if (p == "OMFI:CPNT:Length") type = "omfi:String";
         return true;
       },
       "120 "},
      {"length of the wrong size", "Simple2x.omf", Rewrite("OMFI:CPNT:Length", [](Bytes& b) { b.resize(3); }), "124 "},
      {"reference array count beyond its data", "Simple2x.omf",
       Rewrite("OMFI:SEQU:Components", [](Bytes& b) { bento::Store16LE(b.data(), 0xFFFF); }), "SEQU len=800 "},
      {"reference array cut inside an element", "Simple2x.omf",
       Rewrite("OMFI:SEQU:Components", [](Bytes& b) { b.resize(b.size() - 2); }), "count=3"},
      {"1.x mob index cut short", "Simple1x.omf", Rewrite("OMFI:CompositionMobs", [](Bytes& b) { b.resize(25); }),
       "mobs: total=1 "},
      {"1.x sequence that contains itself", "Simple1x.omf",
       [](bento::ObjectId o, const std::string& p, std::string&, Bytes& b) {
         // No flag here: each sequence with enough data gets its own id as first reference.
         if (p == "OMFI:SEQU:Sequence" && b.size() >= 10) bento::Store32LE(&b[2], o);
         return true;
       },
       "198 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = Damaged(c.sample, c.edit);
    ASSERT_FALSE(bytes.empty());
    const std::string listing = ListOmfBytes(bytes, "bad.omf");
    EXPECT_NE(listing.find(c.expect), std::string::npos) << listing;
    // The end line is required too, so a listing that breaks off after the expected code still
    // fails.
    EXPECT_NE(listing.find("end errors="), std::string::npos);
  }
}

}  // namespace
