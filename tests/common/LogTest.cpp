/*
 * Checks how the log is started, written, restarted and cut. LogStart writes the header and keeps
 * the former log as the previous one; LogPrintf then adds lines ending in "\r\n" to the file, the
 * debugger or both, as its first two arguments say. LogCapture gives the tests access to the
 * file's text and the debugger output. Lines must read the same inside a LogConversionScope as
 * outside it.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "common/Log.h"
#include "os/os_services.h"
#include "support/LogCapture.h"

namespace {

TEST(Log, StartWritesHeaderAndCreatesTheFolders) {
  LogCapture log;
  std::string text = log.LogText();
  // "OMF log Version 7.0.0.1 Date: mm/dd/yy  hh:mm:ss \r\n\r\n"
  const std::string shape = "OMF log Version 7.0.0.1 Date: 99/99/99  99:99:99 \r\n\r\n";
  ASSERT_EQ(text.size(), shape.size()) << text;
  // A 9 in the shape accepts any digit, and the other characters must match exactly. This works
  // because the fixed part of the header contains no 9.
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9')
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i]))) << text;
    else
      EXPECT_EQ(text[i], shape[i]) << text;
  }
  LogPrintf(1, 0, "SessionOpen \"%s\"\n", "x.omf");
  // The text is passed as an argument of "%s", so the "%d" within it is not taken for a
  // conversion.
  LogPrintf(1, 0, "%s", "value %d stays");
  EXPECT_EQ(log.LogText().substr(text.size()), "SessionOpen \"x.omf\"\n\r\nvalue %d stays\r\n");
  EXPECT_TRUE(log.debugOutput().empty());
}

TEST(Log, FixedClockGivesTheHeaderDateAndTime) {
  // With false the capture leaves the log unstarted, so the header is first written below, under
  // the fixed clock.
  LogCapture log(false);
  // The header's date and time are the local rendering of the clock.
  os::SetClockOverride(1772600767);
  LogStart();
  // Built while the clock is still fixed, so the header and the expected text render the same
  // instant.
  std::string expected = "OMF log Version 7.0.0.1 Date: " + os::LocalDateText() + "  " + os::LocalTimeText() + " \r\n\r\n";
  os::SetClockOverride(-1);
  EXPECT_EQ(log.LogText(), expected);
}

TEST(Log, RestartKeepsOnePreviousLog) {
  LogCapture log;
  LogPrintf(1, 0, "first run");
  LogStart();
  LogPrintf(1, 0, "second run");
  // The capture's own start counts as well, so this is the third: "second run" becomes the
  // previous log and "first run" is dropped.
  LogStart();
  EXPECT_NE(log.PreviousLogText().find("second run"), std::string::npos);
  EXPECT_EQ(log.PreviousLogText().find("first run"), std::string::npos);
  EXPECT_EQ(log.LogText().find("run"), std::string::npos);
  ASSERT_EQ(log.LogLines().size(), 2u);  // header and the empty line
}

TEST(Log, NonAsciiApplicationDataFolder) {
  TempDir base;
  std::string folder = base.File("\xE5\xA3\xB0\xE9\x9F\xB3 \xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA");
  // Only the base folder is made here; starting the log has to create the four folders below it.
  ASSERT_TRUE(os::MakeDirectory(folder));
  os::SetAppDataFolderOverride(folder);
  LogStart();
  LogPrintf(1, 0, "%s", "hello");
  std::string expected = folder + os::kPathSeparator + "Ostrand" + os::kPathSeparator + "Soundloom" +
                         os::kPathSeparator + "7.0" + os::kPathSeparator + "logs" + os::kPathSeparator + "OMF_Log.txt";
  EXPECT_EQ(LogFilePath(), expected);
  EXPECT_NE(ReadWholeFile(expected).find("hello\r\n"), std::string::npos);
  os::SetAppDataFolderOverride("");
}

TEST(Log, SwitchesAndAFileThatCannotBeOpened) {
  LogCapture log;
  // With 0 for the file and 1 for the debugger, the line must leave the log at its two header
  // lines.
  LogPrintf(0, 1, "to the debugger %d", 5);
  ASSERT_EQ(log.debugOutput().size(), 1u);
  EXPECT_EQ(log.debugOutput()[0], "to the debugger 5\r\n");
  EXPECT_EQ(log.LogLines().size(), 2u);

  // With the log file gone the line is lost and the system's text reaches the debugger.
  std::string path = LogFilePath();
  ASSERT_TRUE(os::DeleteByName(path));
  // Forgets the line captured above, so that the next count covers the lost line alone.
  log.ClearDebug();
  LogPrintf(1, 0, "lost line");
  ASSERT_EQ(log.debugOutput().size(), 1u);
  EXPECT_EQ(log.debugOutput()[0], os::ErrorText(os::kErrFileNotFound) + "\r\n");
  EXPECT_FALSE(FileExists(path));  // never created by a line
}

TEST(Log, ConversionWritesEachLineAtOnceAndClosesTheFileAtItsEnd) {
  LogCapture log;
  const std::string path = LogFilePath();
  {
    LogConversionScope conversion;
    LogPrintf(1, 0, "line %d", 1);
    EXPECT_NE(log.LogText().find("\r\nline 1\r\n"), std::string::npos);  // readable while it runs
    {
      LogConversionScope nested;
      LogPrintf(1, 0, "line %d", 2);
    }
    LogPrintf(1, 0, "line %d", 3);
    const std::vector<std::string> lines = log.LogLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2] + lines[3] + lines[4], "line 1line 2line 3");
  }
  EXPECT_TRUE(log.debugOutput().empty());

  // After the conversion nothing holds the file: with it gone a line is lost and says why.
  ASSERT_TRUE(os::DeleteByName(path));
  LogPrintf(1, 0, "lost line");
  ASSERT_EQ(log.debugOutput().size(), 1u);
  EXPECT_EQ(log.debugOutput()[0], os::ErrorText(os::kErrFileNotFound) + "\r\n");
  EXPECT_FALSE(FileExists(path));
}

TEST(Log, ConversionWithoutALogFileLosesEveryLineAndRestartMovesToTheNewFile) {
  {
    LogCapture log(false);
    // Declared after the capture, so it is destroyed first, while the capture still exists.
    LogConversionScope conversion;
    LogPrintf(1, 0, "lost %d", 1);
    LogPrintf(1, 0, "lost %d", 2);
    // Each lost line reports its own failure, and the scope does not create the missing file.
    EXPECT_EQ(log.debugOutput().size(), 2u);
    EXPECT_FALSE(FileExists(LogFilePath()));
  }
  LogCapture log;
  LogConversionScope conversion;
  LogPrintf(1, 0, "before restart");
  // The restart happens inside a running conversion: later lines must go to the new file and not
  // follow the old one to its new name.
  LogStart();
  LogPrintf(1, 0, "after restart");
  EXPECT_NE(log.PreviousLogText().find("before restart\r\n"), std::string::npos);
  EXPECT_EQ(log.PreviousLogText().find("after restart"), std::string::npos);
  EXPECT_NE(log.LogText().find("after restart\r\n"), std::string::npos);
}

TEST(Log, LongLineIsCutAtAWholeCharacterWithLineEnd) {
  LogCapture log;
  std::string text;
  for (int i = 0; i < 2044; ++i) text += "\xC3\xA9";  // 4088 bytes
  text += "\xE4\xB8\xAD\xE4\xB8\xAD";                   // the second one crosses the 4093-byte limit
  LogPrintf(1, 0, "%s", text.c_str());
  std::vector<std::string> lines = log.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  // The first three-byte character ends at 4088 + 3 = 4091. The second would end at 4094, over the
  // limit of 4093, so it is dropped whole and not split.
  EXPECT_EQ(lines[2].size(), 4091u);
  EXPECT_EQ(lines[2], text.substr(0, lines[2].size()));
}

}  // namespace
