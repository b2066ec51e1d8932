/*
 * Checks the file helpers by what they return and by what they leave in the log. A test that reads
 * the log builds a LogCapture first, runs a helper on paths in a TempDir and compares the lines
 * that follow the log's header. Failed calls by name are expected as blocks of four lines, while
 * failed writes and closes on a handle are expected as debugger output instead. The disk space
 * fixture replaces the system's free-space query with a stub for the length of a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "common/Log.h"
#include "support/LogCapture.h"

namespace {

// Drops the header line and the empty line after it. The log must have been started already,
// because with fewer than two lines begin() + 2 would pass the end.
std::vector<std::string> LinesAfterHeader(const LogCapture& log) {
  std::vector<std::string> lines = log.LogLines();
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

// Builds the block expected for one failed call; code 2 gives a first line such as "DeleteFile
// returned error=2". As a block has four lines, the second failure in a log starts at index 4 and
// the third at index 8, which later tests rely on.
std::vector<std::string> FourLines(const std::string& operation, std::uint32_t code, const std::string& path) {
  return {operation + " returned error=" + std::to_string(code), os::ErrorText(code), "The file name is:", path};
}

TEST(FileHelpers, MissingFileGivesFourLinesWithCode2) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("missing.wav");
  EXPECT_EQ(OpenExistingFile(path.c_str()), kInvalidFileHandle);
  EXPECT_EQ(LinesAfterHeader(log), FourLines("OpenExistingFile", 2, path));

  // Starting a fresh log leaves only the next failure's block to compare.
  LogStart();
  EXPECT_EQ(DeleteFile(path.c_str()), 0);
  EXPECT_EQ(LinesAfterHeader(log), FourLines("DeleteFile", 2, path));
}

// A caller that remembers a failed open logs it again for each later look, exactly as the open did.
TEST(FileHelpers, ARememberedFailedOpenLogsTheLinesOfTheOpen) {
  LogCapture log;
  TempDir dir;
  const std::string missing = dir.File("missing.aif");
  // One byte over the limit makes the open fail for the length of the path, so the loop covers two
  // different kinds of failure.
  const std::string overlong(kMaxPathBytes + 1, 'a');
  for (const std::string& path : {missing, overlong}) {
    LogStart();
    std::uint32_t error = 0;
    EXPECT_EQ(OpenExistingFile(path.c_str(), &error), kInvalidFileHandle);
    // Copied before the log is started again, since the log read after that no longer holds these
    // lines.
    const std::vector<std::string> opened = LinesAfterHeader(log);
    EXPECT_NE(error, 0u);
    LogStart();
    LogOpenExistingFailure(error, path.c_str());
    EXPECT_EQ(LinesAfterHeader(log), opened) << path.size();
  }
}

TEST(FileHelpers, CreateReplacesAnExistingFileSilently) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("take.aif");
  FileHandle h = CreateFile(path.c_str());
  ASSERT_NE(h, kInvalidFileHandle);
  std::uint32_t written = 0;
  EXPECT_EQ(WriteFileChecked(h, "hello", 5, &written), 1);
  EXPECT_EQ(written, 5u);
  CloseFileChecked(h);
  EXPECT_EQ(GetFileSizeByName(path.c_str()), 5u);

  h = CreateFile(path.c_str());
  ASSERT_NE(h, kInvalidFileHandle);
  CloseFileChecked(h);
  // The second create emptied the file: the five bytes written before are gone, and nothing was
  // logged about it.
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(LinesAfterHeader(log).empty());
  EXPECT_EQ(DeleteFile(path.c_str()), 1);
  // A file that is gone gives size 0, so a caller cannot tell it from an empty file by this result
  // alone.
  EXPECT_EQ(GetFileSizeByName(path.c_str()), 0u);
}

TEST(FileHelpers, CreateInAMissingFolderFails) {
  LogCapture log;
  TempDir dir;
  // The folder is never made, so the expected code is 3 and not the 2 of a missing file.
  std::string path = dir.File("no-such-folder") + os::kPathSeparator + "x.aif";
  EXPECT_EQ(CreateFile(path.c_str()), kInvalidFileHandle);
  EXPECT_EQ(LinesAfterHeader(log), FourLines("CreateFile", 3, path));
}

TEST(FileHelpers, LongNonLatinPathWorksForEveryByNameFunction) {
  LogCapture log;
  TempDir dir;
  // A component has 60 characters of three bytes each, 180 bytes. Five levels with their
  // separators make 5 * 61 = 305 UTF-16 units before the temporary folder and the file name are
  // counted, well past the classic 260-character limit of Windows paths.
  std::string component;
  for (int i = 0; i < 60; ++i) component += "\xE9\x9F\xB3";  // U+97F3, outside the 8-bit range
  std::string path = dir.path();
  for (int level = 0; level < 5; ++level) {
    path += os::kPathSeparator + component;
    ASSERT_TRUE(os::MakeDirectory(path)) << os::GetLastError();
  }
  path += os::kPathSeparator + std::string("\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA.aif");
  ASSERT_GT(Utf8ToUtf16String(path).size(), 300u);

  FileHandle h = CreateFile(path.c_str());
  ASSERT_NE(h, kInvalidFileHandle);
  EXPECT_EQ(WriteFileChecked(h, "data", 4, nullptr), 1);
  CloseFileChecked(h);
  h = OpenExistingFile(path.c_str());
  ASSERT_NE(h, kInvalidFileHandle);
  // The buffer is larger than the file, so `read` has to come back as 4 and not as the 8 bytes
  // asked for.
  char buffer[8] = {};
  std::uint32_t read = 0;
  EXPECT_TRUE(ReadFileChecked(h, buffer, sizeof buffer, &read));
  EXPECT_EQ(std::string(buffer, read), "data");
  CloseFileChecked(h);
  EXPECT_EQ(GetFileSizeByName(path.c_str()), 4u);
  EXPECT_EQ(DeleteFile(path.c_str()), 1);
  EXPECT_TRUE(LinesAfterHeader(log).empty());
}

TEST(FileHelpers, AnIllFormedOrOverlongPathIsRefusedNotCut) {
  LogCapture log;
  TempDir dir;
  // This is the file that a cut path would hit by mistake; its content shows that neither call
  // below touched it.
  std::string keep = dir.File("ab");
  ASSERT_TRUE(WriteWholeFile(keep, "precious"));
  std::string cut = keep + "\xC3";  // would end the converted path at "ab"
  EXPECT_EQ(DeleteFile(cut.c_str()), 0);
  EXPECT_EQ(CreateFile(cut.c_str()), kInvalidFileHandle);
  EXPECT_EQ(ReadWholeFile(keep), "precious");
  std::vector<std::string> lines = LinesAfterHeader(log);
  // Two refused calls give four lines each: DeleteFile has 0 to 3 and CreateFile 4 to 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "DeleteFile returned error=123");
  EXPECT_EQ(lines[4], "CreateFile returned error=123");

  // The last component alone fills kMaxPathBytes, so the folder and separator in front of it push
  // the whole path over the limit.
  std::string overlong = dir.path() + os::kPathSeparator + std::string(kMaxPathBytes, 'a');
  EXPECT_EQ(OpenExistingFile(overlong.c_str()), kInvalidFileHandle);
  EXPECT_EQ(LinesAfterHeader(log)[8], "OpenExistingFile returned error=206");
}

// Files deleted side by side: every one goes, and the ones that cannot be deleted are logged
// in the order they were given, whichever thread tried them.
TEST(FileHelpers, DeleteFilesLogsFailuresInOrder) {
  LogCapture log;
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    paths.push_back(dir.File("f" + std::to_string(i)));
    // Indexes 3, 7 and 11 become names that cannot be deleted: 3 and 11 are absent (error 2) and 7
    // ends in an incomplete UTF-8 sequence (error 123). The other nine files are created.
    if (i % 4 == 3) paths.back() += i == 7 ? "\xC3" : "-absent";
    else ASSERT_TRUE(WriteWholeFile(paths.back(), "x"));
  }
  DeleteFiles(paths);
  // The names that were never files (one not even well-formed) are not asked after.
  for (int i = 0; i < 12; i += i % 4 == 2 ? 2 : 1) EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(paths[i]))) << i;
  const std::vector<std::string> lines = LinesAfterHeader(log);
  // Three failures of four lines each, in the order 3, 7, 11.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "DeleteFile returned error=2");
  EXPECT_EQ(lines[3], paths[3]);
  EXPECT_EQ(lines[4], "DeleteFile returned error=123");
  EXPECT_EQ(lines[7], paths[7]);
  EXPECT_EQ(lines[8], "DeleteFile returned error=2");
  EXPECT_EQ(lines[11], paths[11]);
  // An empty list is accepted and logs nothing, so the count stays at 12.
  DeleteFiles({});
  EXPECT_EQ(LinesAfterHeader(log).size(), 12u);
}

TEST(FileHelpers, WriteAndCloseFailuresGoToTheDebugger) {
  LogCapture log;
  TempDir dir;
  std::string path = dir.File("ro.bin");
  ASSERT_TRUE(WriteWholeFile(path, "x"));
  FileHandle h = OpenExistingFile(path.c_str());
  ASSERT_NE(h, kInvalidFileHandle);
  // OpenExistingFile's handle is expected to refuse writing, which is how the test gets a failed
  // write.
  EXPECT_EQ(WriteFileChecked(h, "y", 1, nullptr), 0);
  CloseFileChecked(h);
  ASSERT_EQ(log.debugOutput().size(), 1u);
  EXPECT_GE(log.debugOutput()[0].size(), 3u);
  EXPECT_EQ(log.debugOutput()[0].substr(log.debugOutput()[0].size() - 2), "\r\n");

  // The two special handles differ: closing os::kNoFile is silently skipped, while closing
  // kInvalidFileHandle counts as a failure and adds a debugger line.
  CloseFileChecked(os::kNoFile);
  EXPECT_EQ(log.debugOutput().size(), 1u);
  CloseFileChecked(kInvalidFileHandle);
  EXPECT_EQ(log.debugOutput().size(), 2u);
  EXPECT_EQ(LinesAfterHeader(log).size(), 0u);
}

TEST(SplitPath, Table) {
  // In each row folder + name gives the path back, because the folder keeps its last separator. A
  // slash of either kind or a drive's colon can end the folder, so "C:take.aif" splits into "C:"
  // and "take.aif".
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
  } cases[] = {
      {"C:\\a\\b\\take.aif", "take.aif", "C:\\a\\b\\"},
      {"/tmp/x/take.wav", "take.wav", "/tmp/x/"},
      {"take.aif", "take.aif", ""},
      {"C:take.aif", "take.aif", "C:"},
      {"C:\\a/b\\", "", "C:\\a/b\\"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Starting from "?" makes an empty result prove that SplitPath really wrote it.
    std::string name = "?", folder = "?";
    SplitPath(c.path, &name, &folder);
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
  }
}

// Stands in for the system's free-space query: it records each path asked about and reports
// 1,000,000 bytes free. A test sets `answer` to false to make the query fail.
class DiskSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    os::SetFreeBytesQuery([this](const std::string& path, std::uint64_t* bytes) {
      queried.push_back(path);
      *bytes = 1000000;
      // The byte count is filled in even when the answer is false, so the code under test has to
      // go by the returned value.
      return answer;
    });
  }
  // The stub captures `this`, so it must be removed before the fixture is destroyed.
  void TearDown() override { os::SetFreeBytesQuery(nullptr); }
#if defined(_WIN32)
  const char* absolute = "C:\\media\\take.wav";
  // What the query should receive: only the drive on Windows, the full path elsewhere.
  const char* queryText = "C:";
  const char* unchecked = "media\\take.wav";
#else
  const char* absolute = "/media/take.wav";
  const char* queryText = "/media/take.wav";
  const char* unchecked = "media/take.wav";
#endif
  std::vector<std::string> queried;
  bool answer = true;
};

TEST_F(DiskSpace, NeededPlusMarginBoundary) {
  // The margin is 100,000 bytes: 900,000 + 100,000 just equals the 1,000,000 free, and one byte
  // more is refused.
  EXPECT_TRUE(HasEnoughDiskSpace(900000, absolute));
  EXPECT_FALSE(HasEnoughDiskSpace(900001, absolute));
  // Adding the margin to this value would wrap round to a small number, which must not turn the
  // request into one that fits.
  EXPECT_FALSE(HasEnoughDiskSpace(UINT64_MAX, absolute));
  ASSERT_EQ(queried.size(), 3u);
  EXPECT_EQ(queried[0], queryText);
}

TEST_F(DiskSpace, UncheckedPathsAndFailedQueriesCountAsEnough) {
  EXPECT_TRUE(HasEnoughDiskSpace(UINT64_MAX - 1, unchecked));
  EXPECT_TRUE(HasEnoughDiskSpace(UINT64_MAX - 1, ""));
  // Neither path led to a query, so even a request of this size passes.
  EXPECT_TRUE(queried.empty());
  answer = false;
  EXPECT_TRUE(HasEnoughDiskSpace(UINT64_MAX - 1, absolute));
  EXPECT_EQ(queried.size(), 1u);
}

TEST(DiskSpaceSystem, UnknownDriveOrFolderCountsAsEnough) {
#if defined(_WIN32)
  EXPECT_TRUE(HasEnoughDiskSpace(1, "Q:\\nowhere\\x.wav"));
#else
  EXPECT_TRUE(HasEnoughDiskSpace(1, "/no/such/folder/x.wav"));  // asked of the nearest existing folder
#endif
}

}  // namespace
