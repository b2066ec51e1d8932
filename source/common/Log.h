// The conversion log: one plain-text file in the user's application-data folder. Every line is
// written to the file at once, so that it is complete at any moment; outside a conversion the
// file is opened, appended and closed per line, during one it stays open (shared, appending).
#pragma once

#include <string>

#if defined(__GNUC__)
#define OMF_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define OMF_PRINTF_LIKE(f, a)
#endif

inline constexpr const char* kLogVersionText = "7.0.0.1";

// Builds the log path, keeps the previous log as "OMF_Log_Last.txt", creates the new log and
// writes its header.
void LogStart();

// Formats one line (printf manner), appends CR LF, and sends it to the debugger output and/or
// appends it to the log file. Texts from names, paths or messages go through "%s", never as the
// format. A line longer than the 4096-byte line buffer is cut at a whole UTF-8 character.
void LogPrintf(int toFile, int toDebugger, const char* format, ...) OMF_PRINTF_LIKE(3, 4);

// The current log file's path (UTF-8), empty before LogStart.
std::string LogFilePath();

// Holds the log file open from construction to destruction, so that a conversion's thousands of
// lines cost one write each instead of an open, a write and a close. The bytes, their order and
// the sharing stay those of a line-by-line open; when the file cannot be opened the lines go the
// per-line way (and report why they are lost). Scopes may nest; the file closes with the last.
class LogConversionScope {
 public:
  LogConversionScope();
  ~LogConversionScope();
  LogConversionScope(const LogConversionScope&) = delete;
  LogConversionScope& operator=(const LogConversionScope&) = delete;
};
