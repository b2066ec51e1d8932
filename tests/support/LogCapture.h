// Points the conversion log at a temporary application-data folder and captures the debugger
// output for the life of the object.
#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

class LogCapture {
 public:
  explicit LogCapture(bool startLog = true);
  ~LogCapture();

  const std::string& appData() const { return m_dir.path(); }
  std::string LogText() const;
  std::vector<std::string> LogLines() const;  // split on CR LF, header lines included
  std::string PreviousLogText() const;
  const std::vector<std::string>& debugOutput() const { return m_debug; }
  void ClearDebug() { m_debug.clear(); }

 private:
  TempDir m_dir;
  std::vector<std::string> m_debug;
};
