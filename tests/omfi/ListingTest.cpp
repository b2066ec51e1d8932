/*
 * Checks the listing made for each sample OMF file against a stored text of the same base name,
 * minus the reference's media lines, and skips when no samples are found.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "BentoTestSupport.h"
#include "Listing.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

// The reference listings without their media lines, which come with the media layer.
std::string WithoutMediaLines(const std::string& listing) {
  std::istringstream in(listing);
  std::string line, out;
  while (std::getline(in, line)) {
    // The npos check must come first, since compare throws when its start lies past the end; blank
    // lines are therefore kept.
    if (line.find_first_not_of(' ') != std::string::npos && line.compare(line.find_first_not_of(' '), 6, "media ") == 0)
      continue;
    out += line + "\n";
  }
  return out;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // With no dot, rfind gives npos and the whole name stays; "a/b.c.omf" gives "b.c".
  return file.substr(0, file.rfind('.'));
}

TEST(Listing, EverySampleListsAsTheReferenceDoes) {
  const auto files = SampleOmfFiles();
  if (files.empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string expected = ReadWholeFile(SamplePath("listings") + os::kPathSeparator + BaseName(path) + ".txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ListOmfFile(path), WithoutMediaLines(expected));
  }
}

}  // namespace
