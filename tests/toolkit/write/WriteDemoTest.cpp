#include <gtest/gtest.h>

#include <string>

#include "DemoListing.h"
#include "Listing.h"
#include "PanAttributes.h"
#include "WriteDemo.h"
#include "bento/Container.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

omfErr_t WriteDemo(const std::string& path, std::int16_t order) {
  if (omfsSessionStart() != OM_ERR_NONE) return OM_ERR_BADSESSIONOPEN;
  const omfErr_t e = WriteDemoFile(path, order);
  omfsSessionStop();
  return e;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class WriteDemo_ : public ::testing::Test {
 protected:
  void TearDown() override { os::SetClockOverride(-1); }
  TempDir dir;
};

// Everything the demonstration writes comes back through the reader as written, and only the
// dates (which the listing leaves out) and mob IDs (which it labels) change from run to run.
TEST_F(WriteDemo_, ListsTheSameOnEveryRun) {
  for (std::int64_t clock : {std::int64_t{1700000000}, std::int64_t{1800000123}}) {
    SCOPED_TRACE(clock);
    os::SetClockOverride(clock);
    const std::string path = dir.File("demo.omf");
    ASSERT_EQ(WriteDemo(path, kByteOrderLittle), OM_ERR_NONE);
    EXPECT_EQ(ListOmfFile(path), kDemoListing);
  }
}

// The big-endian twin takes the reader's other road and still lists the same.
TEST_F(WriteDemo_, BigEndianTwinListsLikeTheLittleEndianFile) {
  const std::string ii = dir.File("ii.omf"), mm = dir.File("mm.omf");
  ASSERT_EQ(WriteDemo(ii, kByteOrderLittle), OM_ERR_NONE);
  ASSERT_EQ(WriteDemo(mm, kByteOrderBig), OM_ERR_NONE);
  const std::string mmListing = ListOmfFile(mm);
  EXPECT_NE(mmListing.find("byteorder: MM\n"), std::string::npos);
  EXPECT_NE(mmListing.find("byteorder=MM\n"), std::string::npos);
  EXPECT_EQ(Replace(Replace(mmListing, "byteorder: MM", "byteorder: II"), "byteorder=MM", "byteorder=II"),
            ListOmfFile(ii));
  EXPECT_NE(ReadWholeFile(ii), ReadWholeFile(mm));
}

// Each pan effect carries its "_USER" list, whatever the number of its points, in the
// components' attribute property that the file defines by name; no list is left unheld.
TEST_F(WriteDemo_, PanEffectsCarryTheirUserAttributes) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  const std::string path = dir.File("demo.omf");
  ASSERT_EQ(WriteDemo(path, kByteOrderLittle), OM_ERR_NONE);
  const std::vector<PanEffectAttributes> pans = PanEffectAttributesOf(path);
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_TRUE(pans[0].held && pans[1].held);
  EXPECT_EQ(pans[0].entries, (Entries{{"PanValuesFollow", "count=1"}, {"0", "8192"}}));
  EXPECT_EQ(pans[1].entries, (Entries{{"PanValuesFollow", "count=2"}, {"0", "0"}, {"96000", "32768"}}));
  EXPECT_EQ(UnreachableAttributes(path), 0);
  auto container = bento::Container::OpenFile(path, nullptr);
  ASSERT_TRUE(container);
  EXPECT_NE(container->FindGlobalName("OMFI:CPNT:UserAttributes"), bento::kNone);
}

}  // namespace
