/*
 * Wraps the os layer's file calls with path checks and failure reports. The by-name delete, open
 * and create functions first pass the path through PathIsUsable, then call the system and send
 * failures to LogFailure; write and close report to the debugger output instead. The last error
 * links these steps: a refused path sets it just as a failed system call does, and it has to be
 * read before anything is logged, since logging can reset it.
 */
#include "common/FileHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// Takes the error as a value because the first log line may already have changed the last error.
void LogFailure(const char* operationLine, std::uint32_t code, const char* path) {
  LogPrintf(1, 0, operationLine, static_cast<int>(code));
  LogPrintf(1, 0, "%s", os::ErrorText(code).c_str());
  LogPrintf(1, 0, "The file name is:");
  LogPrintf(1, 0, "%s", path ? path : "");
}

// A path that is too long, or whose UTF-8 is not well-formed, is refused: a shortened path would
// name another file, and these functions delete and create files.
bool PathIsUsable(const char* path) {
  if (!path) {
    os::SetLastError(os::kErrInvalidParameter);
    return false;
  }
  std::size_t length = std::strlen(path);
  if (length > kMaxPathBytes) {
    os::SetLastError(os::kErrFilenameTooLong);
    return false;
  }
  int result = kConversionOk;
  // The converted text is dropped; the call serves only to learn whether the UTF-8 is well-formed.
  Utf8ToUtf16String(std::string_view(path, length), &result);
  if (result != kConversionOk) {
    os::SetLastError(os::kErrInvalidName);
    return false;
  }
  return true;
}

// Reads the last error itself, so it must run directly after the failed call.
void SendErrorToDebugger() {
  std::string text = os::ErrorText(os::GetLastError()) + "\r\n";
  os::DebugOutput(text.c_str());
}

}  // namespace

int DeleteFile(const char* path) {
  if (PathIsUsable(path) && os::DeleteByName(path)) return 1;
  LogFailure("DeleteFile returned error=%d", os::GetLastError(), path);
  return 0;
}

void DeleteFiles(const std::vector<std::string>& paths) {
  struct Outcome {
    bool failed = false;
    std::uint32_t error = 0;
  };
  std::vector<Outcome> outcomes(paths.size());
  std::atomic<std::size_t> next{0};
  // Every thread, the caller included, runs this loop. The atomic counter hands out each index
  // once, so no two threads write the same outcome and no lock is needed. The error is fetched at
  // once, by the thread whose delete failed.
  const auto work = [&]() {
    for (std::size_t i; (i = next.fetch_add(1)) < paths.size();)
      if (!PathIsUsable(paths[i].c_str()) || !os::DeleteByName(paths[i])) outcomes[i] = {true, os::GetLastError()};
  };
  // The caller works too, so one helper fewer than there are paths is enough: 3 paths start 2
  // helpers, 20 paths start 7, and an empty list starts none.
  const std::size_t helpers = std::min<std::size_t>(paths.size() > 0 ? paths.size() - 1 : 0, 7);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the calling thread deletes what no helper took
    }
  }
  work();
  // Joining first makes all outcomes complete and visible here, and logging from one thread keeps
  // the lines of each failure together.
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (outcomes[i].failed) LogFailure("DeleteFile returned error=%d", outcomes[i].error, paths[i].c_str());
}

FileHandle OpenExistingFile(const char* path, std::uint32_t* error) {
  FileHandle h = PathIsUsable(path) ? os::OpenExistingForRead(path) : os::kInvalidHandle;
  if (h == os::kInvalidHandle) {
    // Saved before the logging below, which may reset it.
    const std::uint32_t code = os::GetLastError();
    if (error) *error = code;
    LogOpenExistingFailure(code, path);
  }
  return h;
}

void LogOpenExistingFailure(std::uint32_t error, const char* path) {
  LogFailure("OpenExistingFile returned error=%d", error, path);
}

FileHandle CreateFile(const char* path) {
  if (!PathIsUsable(path)) {
    LogFailure("CreateFile returned error=%d", os::GetLastError(), path);
    return os::kInvalidHandle;
  }
  // Cleared so that an error left by an earlier call is not logged as this one's. The code is
  // tested without looking at the handle, so a valid handle can still come with log lines.
  os::SetLastError(0);
  FileHandle h = os::CreateReplace(path);
  std::uint32_t code = os::GetLastError();
  if (code != 0) LogFailure("CreateFile returned error=%d", code, path);
  return h;
}

int WriteFileChecked(FileHandle h, const void* buffer, std::uint32_t count, std::uint32_t* written) {
  os::SetLastError(0);
  if (os::WriteAll(h, buffer, count, written)) return 1;
  SendErrorToDebugger();
  return 0;
}

void CloseFileChecked(FileHandle h) {
  if (h == os::kNoFile) return;
  if (!os::Close(h)) SendErrorToDebugger();
}

bool ReadFileChecked(FileHandle h, void* buffer, std::uint32_t count, std::uint32_t* read) {
  return os::ReadSome(h, buffer, count, read);
}

bool SeekFileTo(FileHandle h, std::uint64_t position) {
  // A larger position would turn negative in the signed cast below.
  if (position > static_cast<std::uint64_t>(INT64_MAX)) {
    os::SetLastError(os::kErrNegativeSeek);
    return false;
  }
  std::uint64_t at = 0;
  return os::Seek(h, static_cast<std::int64_t>(position), 0, &at) && at == position;
}

bool GetOpenFileSize(FileHandle h, std::uint64_t* size) { return size && os::GetSize(h, size); }

std::uint32_t GetFileSizeByName(const char* path) {
  std::uint64_t size = 0;
  if (!path || !os::FileSizeByName(path, &size)) return 0;
  // A file of 5 GiB gives 1073741824, and an empty file gives 0 just like a missing one.
  return static_cast<std::uint32_t>(size & 0xFFFFFFFFu);
}

void SplitPath(const std::string& path, std::string* name, std::string* folder) {
  std::size_t cut = path.find_last_of("\\/");
  // Without a separator, a drive prefix still belongs to the folder: "C:b.wav" splits into "C:"
  // and "b.wav". With neither, the folder is empty.
  std::size_t driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  std::size_t nameStart = cut == std::string::npos ? driveEnd : cut + 1;
  if (name) *name = path.substr(nameStart);
  if (folder) *folder = path.substr(0, nameStart);
}

bool HasEnoughDiskSpace(std::uint64_t needed, const char* path) {
  if (!path || !*path) return true;
#if defined(_WIN32)
  const char* colon = std::strchr(path, ':');
  // Without a drive letter there is nothing to query, so the space counts as enough.
  if (!colon) return true;
  std::string query(path, static_cast<std::size_t>(colon - path) + 1);
#else
  // A relative path counts as enough, as a path without a drive does on Windows.
  if (path[0] != '/') return true;
  std::string query(path);
#endif
  std::uint64_t freeBytes = 0;
  if (!os::FreeBytes(query, &freeBytes)) return true;
  constexpr std::uint64_t kMargin = 100000;
  // Keeps the sum below from wrapping round to a small number that would pass the test.
  if (needed > UINT64_MAX - kMargin) return false;
  return freeBytes >= needed + kMargin;
}
