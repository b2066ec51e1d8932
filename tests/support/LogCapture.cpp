/*
 * Sends the log to a temporary folder and the debugger output to a vector, from constructor to
 * destructor, and reads the log files back from that folder.
 */
#include "support/LogCapture.h"

#include "common/Log.h"
#include "os/os_services.h"

namespace {
std::string LogFolder(const std::string& appData) {
  const char s = os::kPathSeparator;
  return appData + s + "Ostrand" + s + "Soundloom" + s + "7.0" + s + "logs" + s;
}
}  // namespace

LogCapture::LogCapture(bool startLog) {
  // Folder and sink are set before LogStart, so that both are in place when logging begins.
  os::SetAppDataFolderOverride(m_dir.path());
  os::SetDebugSink([this](const std::string& text) { m_debug.push_back(text); });
  if (startLog) LogStart();
}

LogCapture::~LogCapture() {
  // The sink holds this, so it must go before m_debug does.
  os::SetDebugSink(nullptr);
  os::SetAppDataFolderOverride("");
}

std::string LogCapture::LogText() const { return ReadWholeFile(LogFolder(m_dir.path()) + "OMF_Log.txt"); }

std::string LogCapture::PreviousLogText() const {
  return ReadWholeFile(LogFolder(m_dir.path()) + "OMF_Log_Last.txt");
}

std::vector<std::string> LogCapture::LogLines() const {
  std::vector<std::string> lines;
  std::string text = LogText();
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type end = text.find("\r\n", start);
    // Text after the last CR LF is left out.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
