/*
 * Checks the os layer on real files in a temporary folder: error numbers and their texts,
 * positioned reads and writes, replacing moves and folder protection, and beyond that module
 * strings and the application data folder. Failed calls leave their number in os::GetLastError, so
 * a number is read right after the call that set it, before another call can replace it. ASSERT
 * guards the steps that later lines build on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

TEST(OsErrors, WindowsNumbersForCommonFailures) {
  TempDir dir;
  EXPECT_EQ(os::OpenExistingForRead(dir.File("missing")), os::kInvalidHandle);
  EXPECT_EQ(os::GetLastError(), os::kErrFileNotFound);
  // A missing parent folder has another number than a missing file in a folder that exists, so
  // callers can tell the two apart.
  std::string inMissingFolder = dir.File("nope") + os::kPathSeparator + "x";
  EXPECT_EQ(os::OpenExistingForRead(inMissingFolder), os::kInvalidHandle);
  EXPECT_EQ(os::GetLastError(), os::kErrPathNotFound);
  EXPECT_EQ(os::OpenExistingForRead(dir.path()), os::kInvalidHandle);  // a folder is not a file
  EXPECT_EQ(os::GetLastError(), os::kErrAccessDenied);
  EXPECT_FALSE(os::MakeDirectory(dir.path()));
  EXPECT_EQ(os::GetLastError(), os::kErrAlreadyExists);
  os::SetLastError(0);
  EXPECT_EQ(os::GetLastError(), 0u);
}

TEST(OsErrors, TextsHaveNoTrailingLineBreak) {
  for (std::uint32_t code : {2u, 3u, 5u, 112u, 183u}) {
    std::string text = os::ErrorText(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE(text.back(), '\n') << code;
    EXPECT_NE(text.back(), '\r') << code;
  }
#if !defined(_WIN32)
  EXPECT_EQ(os::ErrorText(2), "The system cannot find the file specified.");
#endif
}

TEST(OsFiles, HandlesAreNeverZeroAndPositionedIoIs64Bit) {
  TempDir dir;
  std::string path = dir.File("sparse.bin");
  os::FileHandle h = os::CreateReplace(path);
  ASSERT_NE(h, os::kInvalidHandle);
  EXPECT_NE(h, os::kNoFile);
  // Cut to 32 bits, this offset would be 10 and the size below 13 instead of 4294967309.
  const std::uint64_t far = (std::uint64_t{1} << 32) + 10;  // beyond 4 GiB, sparse
  ASSERT_TRUE(os::WriteAt(h, far, "abc", 3));
  std::uint64_t size = 0;
  ASSERT_TRUE(os::GetSize(h, &size));
  EXPECT_EQ(size, far + 3);
  char back[4] = {};
  std::uint32_t got = 0;
  // Asks for one byte more than is left: the read still succeeds and reports 3, and the
  // zero-filled fourth byte ends the string for the comparison.
  ASSERT_TRUE(os::ReadAt(h, far, back, 4, &got));
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(back, "abc");
  ASSERT_TRUE(os::SetSize(h, 0));
  EXPECT_TRUE(os::Close(h));
}

TEST(OsFiles, MoveReplacesTheTarget) {
  TempDir dir;
  std::string a = dir.File("a"), b = dir.File("b");
  ASSERT_TRUE(WriteWholeFile(a, "new"));
  ASSERT_TRUE(WriteWholeFile(b, "old"));
  ASSERT_TRUE(os::MoveFileReplace(a, b));
  EXPECT_EQ(ReadWholeFile(b), "new");
  EXPECT_FALSE(FileExists(a));
  std::string tmp = os::TemporarySibling(b);
  // Searching from position 0 backwards makes this a prefix test: the temporary name begins with
  // the whole target path.
  EXPECT_EQ(tmp.rfind(b, 0), 0u);
  EXPECT_NE(tmp, os::TemporarySibling(b));
}

// Only a folder that no one may write in is write-protected; on Windows a folder's read-only
// attribute guards nothing, so none is.
TEST(OsFiles, AFolderIsWriteProtectedWhenNoOneMayWriteInIt) {
  TempDir dir;
  const std::string open = dir.File("open"), shut = dir.File("shut"), file = dir.File("file");
  ASSERT_TRUE(os::MakeDirectory(open));
  ASSERT_TRUE(os::MakeDirectory(shut));
  ASSERT_TRUE(WriteWholeFile(file, "x"));
  std::filesystem::permissions(shut, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
#if defined(_WIN32)
  const bool shutIsProtected = false;
#else
  const bool shutIsProtected = true;
#endif
  EXPECT_FALSE(os::FolderIsWriteProtected(open));
  EXPECT_EQ(os::FolderIsWriteProtected(shut), shutIsProtected);
  EXPECT_FALSE(os::FolderIsWriteProtected(file));
  EXPECT_FALSE(os::FolderIsWriteProtected(dir.File("missing")));
  // Gives the owner full access again before TempDir goes out of scope; the checks above are
  // EXPECTs, so a failed one does not skip it.
  std::filesystem::permissions(shut, std::filesystem::perms::owner_all);
}

TEST(OsModule, NoStringResources) {
  char text[16];
  // The fill proves that the call writes the terminator itself, even when it returns 0.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(os::LoadModuleString(1, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST(OsAppData, OverrideWins) {
  os::SetAppDataFolderOverride("/somewhere");
  EXPECT_EQ(os::AppDataFolder(), "/somewhere");
  // Replaces the made-up folder, which would otherwise stay in force for later tests in the
  // process.
  os::SetAppDataFolderOverride("");
  EXPECT_FALSE(os::AppDataFolder().empty());
}

}  // namespace
