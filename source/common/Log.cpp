/*
 * Appends finished lines to a log file, sharing the path, the held handle and the scope count as
 * state. LogStart must run first: until it sets the path, lines meant for the file are lost and
 * only an error text reaches the debugger. LogPrintf writes through the held handle when there is
 * one and otherwise opens and closes the file itself.
 */
#include "common/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/LogFormat.h"
#include "common/TextHelpers.h"
#include "os/os_services.h"

namespace {

constexpr std::size_t kPathBufferBytes = 4096;
constexpr std::size_t kLineBufferBytes = 4096;

std::string g_logPath;
int g_conversionScopes = 0;
os::FileHandle g_heldLog = os::kInvalidHandle;

const char* const kLogFolders[] = {"Ostrand", "Soundloom", "7.0", "logs"};

std::string LogFolder(const std::string& appData) {
  std::string folder = appData;
  for (const char* part : kLogFolders) {
    folder += os::kPathSeparator;
    folder += part;
  }
  return folder;
}

void ReportOpenFailure() {
  std::string text = os::ErrorText(os::GetLastError()) + "\r\n";
  os::DebugOutput(text.c_str());
}

void ReleaseHeldLog() {
  if (g_heldLog != os::kInvalidHandle) os::Close(g_heldLog);
  g_heldLog = os::kInvalidHandle;
}

// The held handle is opened as a per-line write opens it (appending, never creating), so that
// other writers and readers see the file exactly as before.
void HoldLog() {
  if (g_heldLog != os::kInvalidHandle || g_logPath.empty()) return;
  // Opening may change the last-error code, so the caller's value is put back. A failed open
  // leaves the handle invalid, and LogPrintf then opens per line.
  const std::uint32_t error = os::GetLastError();
  g_heldLog = os::LogOpenAppend(g_logPath);
  os::SetLastError(error);
}

}  // namespace

std::string LogFilePath() { return g_logPath; }

void LogStart() {
  // The old file is renamed away below; a handle kept on it would go on writing there.
  ReleaseHeldLog();
  std::string appData = os::AppDataFolder();
  std::string folder = LogFolder(appData);
  std::string current = folder + os::kPathSeparator + "OMF_Log.txt";
  std::string previous = folder + os::kPathSeparator + "OMF_Log_Last.txt";
  // The previous log's path is the longer of the two, so testing it alone covers both.
  if (appData.empty() || previous.size() >= kPathBufferBytes) {
    g_logPath.clear();
    return;
  }
  g_logPath = current;

  os::DeleteByName(previous);
  os::RenameFile(current, previous);
  // Matters when the rename failed and left the old file in place.
  os::DeleteByName(current);

  os::FileHandle h = os::LogOpenCreate(current);
  if (h == os::kInvalidHandle) {
    std::string partial = appData;
    for (const char* part : kLogFolders) {
      partial += os::kPathSeparator;
      partial += part;
      os::MakeDirectory(partial);
    }
    h = os::LogOpenCreate(current);
    if (h == os::kInvalidHandle) return;
  }

  char header[256];
  int n = std::snprintf(header, sizeof header, "OMF log Version %s Date: %s  %s \r\n\r\n", kLogVersionText,
                        os::LocalDateText().c_str(), os::LocalTimeText().c_str());
  // snprintf returns the untruncated length, so strlen counts what the 256-byte buffer really
  // holds.
  if (n > 0) os::WriteAll(h, header, static_cast<std::uint32_t>(std::strlen(header)), nullptr);
  os::Close(h);
  // A scope may already be active when the log restarts; without this its remaining lines would
  // each open the file.
  if (g_conversionScopes > 0) HoldLog();
}

void LogPrintf(int toFile, int toDebugger, const char* format, ...) {
  char line[kLineBufferBytes];
  va_list args;
  va_start(args, format);
  int n = FormatLogLine(line, kLineBufferBytes, format, args);
  va_end(args);
  std::size_t length = 0;
  if (n > 0) {
    length = static_cast<std::size_t>(n);
    // Three bytes are reserved for CR, LF and the terminator. A text of 5000 bytes, stored as
    // 4095, is cut at 4093 or up to three bytes earlier.
    if (length > kLineBufferBytes - 3) length = Utf8PrefixLength(line, kLineBufferBytes - 1, kLineBufferBytes - 3);
  }
  line[length] = '\r';
  line[length + 1] = '\n';
  line[length + 2] = '\0';
  length += 2;

  if (toDebugger) os::DebugOutput(line);
  if (toFile) {
    os::SetLastError(0);
    if (g_heldLog != os::kInvalidHandle) {
      os::WriteAll(g_heldLog, line, static_cast<std::uint32_t>(length), nullptr);
      return;
    }
    os::FileHandle h = g_logPath.empty() ? os::kInvalidHandle : os::LogOpenAppend(g_logPath);
    if (g_logPath.empty()) os::SetLastError(os::kErrFileNotFound);
    if (h == os::kInvalidHandle) {
      ReportOpenFailure();
      return;
    }
    os::WriteAll(h, line, static_cast<std::uint32_t>(length), nullptr);
    os::Close(h);
  }
}

LogConversionScope::LogConversionScope() {
  // The count rises even when holding fails, so the destructor stays balanced.
  if (g_conversionScopes++ == 0) HoldLog();
}

LogConversionScope::~LogConversionScope() {
  if (--g_conversionScopes == 0) ReleaseHeldLog();
}
