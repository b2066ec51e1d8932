// Through the built OMF.vesp: an embedding export deletes no source that the file now standing
// at the target does not hold, also when the sources or the target change while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "ExportRoadFixture.h"
#include "os/os_services.h"
#include "refhost/HostPaths.h"

namespace {

// The media pass reports progress under its caption only as each copy begins, once the source is
// open: the first such report comes while the first source is copied.
constexpr std::int32_t kCopyProgress = 3404;

// Calls `action` once, at the first report of the first copy.
refhost::BeforeRun DuringTheFirstCopy(std::function<void()> action) {
  return [action](refhost::ReferenceHost& host) {
    auto done = std::make_shared<bool>(false);
    host.context().SetProgressObserver([action, done](const refhost::ProgressRecord& r) {
      if (r.messageNumber != kCopyProgress || *done) return;
      *done = true;
      action();
    });
  };
}

bool Exists(const std::string& path) { return std::filesystem::exists(refhost::FsPath(path)); }

// The sources were made an hour ago, as recordings are: a change now shows in their time even on
// file systems whose clock moves in coarse steps.
void MadeAnHourAgo(const std::string& path) {
  const auto fsPath = refhost::FsPath(path);
  std::filesystem::last_write_time(fsPath, std::filesystem::last_write_time(fsPath) - std::chrono::hours(1));
}

void WriteInPlace(const std::string& source) {
  const os::FileHandle h = os::OpenForReadWrite(source);
  ASSERT_NE(h, os::kInvalidHandle);
  ASSERT_TRUE(os::WriteAt(h, 1000, "\x7f\x7f\x7f\x7f", 4));
  os::Close(h);
}

TEST_F(ExportRoad, ASourceChangedWhileItIsCopiedStaysAndTheFileIsStillWritten) {
  struct Case {
    const char* name;
    const char* tag;
    std::int32_t channels;
    void (*change)(const std::string& source);
  } cases[] = {
      {"replaced by another file", "replaced", 1, [](const std::string& source) {
         // What a sync tool does: a new file written beside it (here with the very same bytes, so
         // only its identity tells it apart), then moved over it. Windows does not move a file
         // over one that is open, so there the old one is moved aside first.
         ASSERT_TRUE(WriteWholeFile(source + ".new", ReadWholeFile(source)));
#ifdef _WIN32
         ASSERT_TRUE(os::MoveFileReplace(source, source + ".old"));
#endif
         ASSERT_TRUE(os::MoveFileReplace(source + ".new", source));
       }},
      {"written in place", "written", 1, WriteInPlace},
      // Its second channel's copy begins on the changed file: that copy alone finds nothing amiss.
      {"written in place while its first channel is copied", "stereo", 2, WriteInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = c.tag;
    const std::string changed = dir.File(tag + "-changed.wav"), steady = dir.File(tag + "-steady.wav");
    const std::string target = dir.File(tag + ".omf");
    refhost::ExportSessionModel session = OneTrackPerSource(
        {MadeSource(1, changed, "wav", 16, c.channels, 48000), MadeSource(2, steady, "wav", 16, 1, 48000)}, 16, true);
    std::string after;
    const refhost::BeforeRun before = [&](refhost::ReferenceHost& host) {
      MadeAnHourAgo(changed);
      MadeAnHourAgo(steady);
      DuringTheFirstCopy([&] {
        c.change(changed);
        after = ReadWholeFile(changed);
      })(host);
    };
    const refhost::RunOutcome exported = Export(session, target, before);
    ASSERT_EQ(exported.conversionResult, 0);
    EXPECT_TRUE(Exists(target));
    EXPECT_FALSE(after.empty());
    EXPECT_TRUE(ReadWholeFile(changed) == after);
    EXPECT_FALSE(Exists(steady));
    EXPECT_EQ(WarningText(exported, "kept"),
              "Source files kept because they changed while the export copied them: " + changed);
    // The file is whole: it imports back.
    EXPECT_EQ(Import(target, dir.File(tag + "-assets")).conversionResult, 0);
  }
}

// A path as JSON text.
std::string JsonText(const std::string& path) {
  std::string text;
  for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return text;
}

// Runs a program to its end; its exit status, -1 when it could not be started.
int RunProgram(const std::vector<std::string>& args) {
#ifdef _WIN32
  std::wstring line;
  for (const std::string& arg : args) line += (line.empty() ? L"\"" : L" \"") + refhost::FsPath(arg).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
#else
  std::string command;
  for (const std::string& arg : args) command += (command.empty() ? "'" : " '") + arg + "'";
  const int status = std::system((command + " > /dev/null 2>&1").c_str());
  return status < 0 ? -1 : WEXITSTATUS(status);
#endif
}

// What another export does to the target while this one writes it: a second command-line host
// started from within the first export's copy, against the same OMF file, with its own sources.
TEST_F(ExportRoad, TwoExportsToOneTargetDoNotInterleave) {
  const std::string target = dir.File("shared.omf");
  const std::string mine = dir.File("mine.wav"), theirs = dir.File("theirs.wav");
  const std::string document = dir.File("theirs.json"), result = dir.File("theirs-result.json");
  ASSERT_TRUE(WriteWholeFile(document, R"({
  "format": "refhost-export/1", "path": ")" + JsonText(target) + R"(",
  "session": {
    "name": "Theirs", "sampleRate": 48000, "bitDepth": 16,
    "timeFormat": { "timeFormat": 2, "frameRate": 25, "ntsc": false, "dropFrame": false, "extra": 0 },
    "startOffset": 0, "embedMedia": true, "messageList": true,
    "sourceFiles": [ { "id": 1, "path": ")" + JsonText(theirs) + R"(", "sampleCount": 48000,
                       "make": { "format": "wav", "bits": 16, "channels": 1, "frames": 48000 } } ],
    "tracks": [
      { "kind": 1, "name": "Theirs", "channelCount": 1,
        "clips": [ { "id": 1, "fileId": 1, "inPoint": 0, "duration": 48000, "start": 0, "name": "theirs" } ] },
      { "kind": 2, "name": "Picture", "channelCount": 1, "clips": [] } ] } })"));
  int theirExit = -1;
  const refhost::RunOutcome exported =
      Export(OneTrackPerSource({MadeSource(1, mine, "wav", 16, 1, 48000)}, 16, true), target, DuringTheFirstCopy([&] {
               theirExit = RunProgram({OMF_OMFHOST_PATH, "export", document, "--result", result, "--appdata", appData.path()});
             }));
  // The other export found this one writing the target and stopped at once, keeping its source.
  EXPECT_EQ(theirExit, 1);
  EXPECT_TRUE(Exists(theirs));
  const std::string theirResult = ReadWholeFile(result);
  EXPECT_NE(theirResult.find("Another export is writing \\\"" + JsonText(target) +
                             "\\\"; this export stopped before writing it, and no source file was deleted."),
            std::string::npos)
      << theirResult;
  // This export's file landed, and only its own source went.
  ASSERT_EQ(exported.conversionResult, 0);
  EXPECT_TRUE(Messages(exported).empty());
  EXPECT_FALSE(Exists(mine));
  EXPECT_FALSE(Exists(os::TargetLockPath(target)));
  EXPECT_EQ(Import(target, dir.File("assets")).conversionResult, 0);
}

}  // namespace
