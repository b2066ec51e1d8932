/*
 * Compares the listing of each sample with a stored text of the same base name, character for
 * character. An empty reference text stops the test.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "BentoTestSupport.h"
#include "Listing.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

// Cuts after the last slash of either kind, then at the last dot: "a/b.c.omf" gives "b.c".
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.rfind('.'));
}

TEST(Listing, EverySampleListsAsTheReferenceDoes) {
  const auto files = SampleOmfFiles();
  if (files.empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string expected = ReadWholeFile(SamplePath("listings") + os::kPathSeparator + BaseName(path) + ".txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ListOmfFile(path), expected);
  }
}

}  // namespace
