/*
 * Runs a command through popen and gathers its output, or asks the shell whether it finds sox; on
 * Windows both answer without running anything.
 */
#include "support/CommandOutput.h"

#include <cstdio>
#include <cstdlib>

std::string CommandOutput(const std::string& command, bool* ok) {
  std::string out;
  // Stays false when popen fails.
  if (ok) *ok = false;
#if !defined(_WIN32)
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  if (ok) *ok = status == 0;
#else
  (void)command;
#endif
  return out;
}

bool SoxAvailable() {
#if defined(_WIN32)
  return false;
#else
  return std::system("command -v sox > /dev/null 2>&1") == 0;
#endif
}
