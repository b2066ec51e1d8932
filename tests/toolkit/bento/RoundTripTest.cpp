/*
 * Copies each sample container and checks that the copy, reopened from disk, has a format 1 TOC, a
 * little-endian 1.0 label and a snapshot equal to the source's. ExpectReferencesAgree then
 * resolves the source's reference keys in both containers, which must lead to the same objects.
 * The test skips when there are no samples.
 */
#include <gtest/gtest.h>

#include "BentoTestSupport.h"
#include "bento/Endian.h"
#include "support/TempDir.h"

namespace {

// Every key a source value's reference list holds must name the same object in the copy, whose
// references are plain object IDs.
void ExpectReferencesAgree(bento::Container& from, bento::Container& to) {
  for (std::uint32_t oi = 0; oi < from.ObjectCount(); ++oi) {
    const bento::Object& o = from.ObjectAt(oi);
    for (std::uint32_t v = from.FirstValue(oi); v != bento::kNone; v = from.ValueAt(v).next) {
      const bento::Value& val = from.ValueAt(v);
      const bento::ObjectId listId = from.ReferenceListOf(v);
      // 0 means the value has no reference list, so there are no keys to compare.
      if (listId == 0) continue;
      const std::uint32_t list = from.FindObject(listId);
      // The records are the data of the list object's first value.
      const std::uint32_t listValue = from.FirstValue(list);
      std::vector<std::uint8_t> records(static_cast<std::size_t>(from.ValueAt(listValue).size));
      std::size_t got = 0;
      ASSERT_TRUE(from.ReadValue(listValue, 0, records.data(), records.size(), &got));
      const std::uint32_t copyObject = to.FindObject(o.id);
      ASSERT_NE(copyObject, bento::kNone);
      const std::uint32_t copyValue = to.FindValue(copyObject, val.property, val.type);
      ASSERT_NE(copyValue, bento::kNone);
      // Records are 8 bytes and begin with the key, so a pointer to the record serves as a pointer
      // to the key. The bound leaves out a tail shorter than 8 bytes.
      for (std::size_t i = 0; i + 8 <= records.size(); i += 8) {
        bento::ObjectId a = 0, b = 0;
        ASSERT_TRUE(from.ResolveReference(v, &records[i], &a));
        ASSERT_TRUE(to.ResolveReference(copyValue, &records[i], &b));
        EXPECT_EQ(a, b) << "object " << o.id;
      }
    }
  }
}

TEST(RoundTrip, EverySampleCopiesToAnEqualContainer) {
  const auto files = SampleOmfFiles();
  if (files.empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  TempDir dir;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto from = bento::Container::OpenFile(path, nullptr);
    ASSERT_TRUE(from);
    // The same name serves every sample; the previous copy's reader is gone by then, as it lives
    // only for one pass of the loop.
    const std::string copy = dir.File("copy.omf");
    std::string error;
    ASSERT_TRUE(CopyContainer(*from, copy, &error)) << error;
    CapturedError err;
    auto to = bento::Container::OpenFile(copy, Capture(&err));
    ASSERT_TRUE(to) << err.text;
    EXPECT_EQ(to->tocFormat(), 1);
    EXPECT_EQ(to->label().major, 1);
    EXPECT_EQ(to->label().minor, 0);
    EXPECT_EQ(to->label().flags, bento::kLabelFlagsLittleEndian);
    EXPECT_EQ(to->label().tocOffset % 4, 0u);
    EXPECT_EQ(Snapshot(*to), Snapshot(*from));
    ExpectReferencesAgree(*from, *to);
  }
}

}  // namespace
