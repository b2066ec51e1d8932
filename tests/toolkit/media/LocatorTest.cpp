/*
 * Checks how locators are walked, described and counted, using the sample rawRef.omf. The first
 * test copies the sample once per case, changing the locator's class and path property on the way,
 * then reads the copy through WalkLocators. The second uses the sample unchanged to check a short
 * path buffer, a mob of the wrong kind and a null iterator.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BentoTestSupport.h"
#include "MediaTestSupport.h"
#include "support/TempDir.h"

namespace {

struct Walked {
  std::string kind, path;
};

// Collects the kind and path of each locator of the mob. The code that ended the walk goes to
// *end: OM_ERR_NO_MORE_OBJECTS after a full walk, or the error of the walk or of the describe
// call. If no iterator can be created, *end is left as the caller set it, so the caller should
// initialise it.
std::vector<Walked> WalkLocators(ToolkitFile* file, ToolkitObject mob, omfErr_t* end) {
  std::vector<Walked> out;
  ToolkitIterator* it = nullptr;
  if (omfiIterCreate(file, &it) != 0) return out;
  ToolkitObject loc = nullptr;
  while ((*end = omfmMobWalkLocators(it, mob, &loc)) == 0) {
    // The kind is four characters and a terminator, hence 5 bytes. Both buffers are fresh for each
    // locator, and their text is copied into the result.
    char kind[5] = "", path[4096] = "";
    if ((*end = omfmLocatorDescribe(file, loc, kind, sizeof path, path)) != 0) break;
    out.push_back({kind, path});
  }
  // Reached after a failed describe too, since that only breaks out of the loop.
  omfiIterDestroy(it);
  return out;
}

// The locator of rawRef's file mobs, made into each other kind by renaming its class and its
// path property, describes itself with that kind's text.
TEST(Locators, EveryKindDescribesItsPath) {
  if (SampleOmfFiles().empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  // A null path marks a class that must be refused. XXXL keeps the property name of UNXL, so the
  // class alone causes the refusal.
  struct Case {
    const char* cls;
    const char* property;
    const char* path;
  } cases[] = {
      {"UNXL", "OMFI:UNXL:PathName", "aifc.raw"}, {"DOSL", "OMFI:DOSL:PathName", "aifc.raw"},
      {"WINL", "OMFI:WINL:PathName", "aifc.raw"}, {"TXTL", "OMFI:TXTL:Name", "aifc.raw"},
      {"NETL", "OMFI:NETL:URLString", "aifc.raw"}, {"MACL", "OMFI:MACL:FileName", "aifc.raw"},
      // A Macintosh locator puts its volume in front of the file name (here an empty one).
      {"MACL", "OMFI:MACL:VName", "aifc.raw:"}, {"XXXL", "OMFI:UNXL:PathName", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.property);
    CapturedError captured;
    auto source = bento::Container::OpenFile(SamplePath("rawRef.omf"), Capture(&captured));
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const std::string path = dir.File("loc.omf");
    std::string error;
    ASSERT_TRUE(CopyContainerRenaming(*source, path, &error,
                                      [&](bento::ObjectId, std::string& property, std::string&,
                                          std::vector<std::uint8_t>& bytes) {
                                        // The size is tested first so that memcmp stays within the
                                        // value; other objects keep their class.
                                        if (property == "OMFI:OOBJ:ObjClass" && bytes.size() == 4 &&
                                            std::memcmp(bytes.data(), "UNXL", 4) == 0)
                                          bytes.assign(c.cls, c.cls + 4);
                                        if (property == "OMFI:UNXL:PathName") property = c.property;
                                        return true;
                                      }))
        << error;
    OpenedFile f(path);
    ASSERT_EQ(f.openResult(), 0);
    ToolkitObject mob = f.Mob("a file mob", kFileMob);
    ASSERT_NE(mob, nullptr);
    // Starting from -1 shows that the call really wrote the 1. The count is 1 for XXXL as well, so
    // counting doesn't depend on a known class.
    std::int32_t count = -1;
    ASSERT_EQ(omfmMobCountLocators(f.file(), mob, &count), 0);
    EXPECT_EQ(count, 1);
    omfErr_t end = 0;
    const auto walked = WalkLocators(f.file(), mob, &end);
    if (!c.path) {
      EXPECT_EQ(end, OM_ERR_LOCATOR_KIND);
      continue;
    }
    EXPECT_EQ(end, OM_ERR_NO_MORE_OBJECTS);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].kind, c.cls);
    EXPECT_EQ(walked[0].path, c.path);
  }
}

// Paths are cut to the buffer without splitting a character; walks need a source mob.
TEST(Locators, CutPathsAndWrongMobs) {
  if (SampleOmfFiles().empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  OpenedFile f(SamplePath("rawRef.omf"));
  ToolkitObject mob = f.Mob("a file mob", kFileMob);
  ToolkitIterator* it = nullptr;
  ASSERT_EQ(omfiIterCreate(f.file(), &it), 0);
  ToolkitObject loc = nullptr;
  ASSERT_EQ(omfmMobWalkLocators(it, mob, &loc), 0);
  // Five bytes hold four characters and the terminator, so "aifc.raw" comes back as "aifc", and
  // the cut still counts as success.
  char kind[5] = "", path[5] = "";
  ASSERT_EQ(omfmLocatorDescribe(f.file(), loc, kind, sizeof path, path), 0);
  EXPECT_STREQ(path, "aifc");
  EXPECT_EQ(omfmMobWalkLocators(it, f.Mob("testMaster", kMasterMob), &loc), OM_ERR_INVALID_MOBTYPE);
  omfiIterDestroy(it);
  EXPECT_EQ(omfmMobWalkLocators(nullptr, mob, &loc), OM_ERR_BAD_ITHDL);
  // The 5 is a marker: it must survive, because a refused count leaves its output alone.
  std::int32_t count = 5;
  EXPECT_EQ(omfmMobCountLocators(f.file(), f.Mob("testMaster", kMasterMob), &count), OM_ERR_INVALID_MOBTYPE);
  EXPECT_EQ(count, 5);
}

}  // namespace
