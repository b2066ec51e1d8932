// The built plug-in library, opened by path through the loader as an editor opens it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "refhost/HostPaths.h"
#include "refhost/PluginLoader.h"
#include "support/TempDir.h"

namespace {

// Loads the built plug-in from disk, checks which symbols it exposes, and runs an import through a
// host built on its entry point. Outside Windows the fixture sets XDG_DATA_HOME before a test body
// runs, so the variable is in place when the library loads. The missing-file test does without the
// fixture because its open fails.
class PluginLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    // The loaded library asks the system for its log folder; keep the log in the test's folder.
    ::setenv("XDG_DATA_HOME", appData.path().c_str(), 1);
#endif
  }
  TempDir appData;
};

TEST_F(PluginLibraryTest, OpensByAPathOutsideThe8BitRangeAndFindsOnlyTheEntryPoints) {
  TempDir dir;
  // The name mixes a character that fits Latin-1 with one (U+2211) that does not, so a narrowing
  // path conversion would fail to find the copy.
  std::string folder = dir.File("plug-\xC3\xAFn \xE2\x88\x91");
  std::filesystem::create_directories(refhost::FsPath(folder));
  std::string copy = folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + "OMF.vesp";
  std::filesystem::copy_file(refhost::FsPath(OMF_PLUGIN_PATH), refhost::FsPath(copy));

  refhost::PluginLibrary library;
  ASSERT_TRUE(library.Open(copy)) << library.error();
  EXPECT_NE(library.sessionInterface(), nullptr);
  for (const char* name : {"CreateProgressDlgObj", "DeleteProgressDlgObj"}) EXPECT_NE(library.Symbol(name), nullptr) << name;
  // Internal functions must stay hidden under both their plain and their mangled names.
  for (const char* name : {"SessionInterfaceDispatch", "_Z24SessionInterfaceDispatchjPN4vesp6ObjectE",
                           "_Z14PluginInstancev", "LogPrintf", "_Z9LogPrintfiiPKcz"})
    EXPECT_EQ(library.Symbol(name), nullptr) << name;

  ASSERT_NE(library.omfGetVersion(), nullptr);
  char version[256];
  // The filler makes the empty result meaningful: it passes only if the call writes a terminator
  // at the first byte.
  std::memset(version, 'x', sizeof version);
  library.omfGetVersion()(version);
  EXPECT_STREQ(version, "");
  library.Close();
  EXPECT_FALSE(library.IsOpen());
}

TEST_F(PluginLibraryTest, DrivesTheLoadedLibraryInTheHostsOrderWithCleanCounts) {
  refhost::PluginLibrary library;
  ASSERT_TRUE(library.Open(OMF_PLUGIN_PATH)) << library.error();
  // Declared after the library, so the host is destroyed first, while the library object still
  // exists.
  refhost::ReferenceHost host(library.Entry());
  host.MakeImportSession({});
  EXPECT_EQ(host.RunImport(appData.File("missing.omf")), -4);
  std::vector<std::pair<std::uint32_t, int>> results;
  for (const refhost::CallRecord& call : host.calls()) {
    results.emplace_back(call.selector, call.result);
    EXPECT_TRUE(call.audit.Clean()) << "selector " << call.selector;
    EXPECT_TRUE(call.audit.held.empty());
  }
  // Selector 4 fails with -4, the value RunImport returned, and selector 2 still runs after it.
  EXPECT_EQ(results, (std::vector<std::pair<std::uint32_t, int>>{{0, 0}, {1, 0}, {3, 0}, {4, -4}, {2, 0}}));
  EXPECT_EQ(host.registrar()->record().displayName, "VL OMF PLug-In");
}

TEST(PluginLibraryOpenTest, MissingLibraryOrEntryPointIsRefusedWithAReason) {
  refhost::PluginLibrary library;
  TempDir dir;
  EXPECT_FALSE(library.Open(dir.File("none.vesp")));
  EXPECT_NE(library.error().find("none.vesp"), std::string::npos) << library.error();
  EXPECT_FALSE(library.IsOpen());
}

}  // namespace
