/*
 * Shows progress reports on stderr in a form chosen once, at construction. Show either prints a
 * line or redraws the bar in place, and marks the bar as open; Finish closes it and does nothing
 * when called again.
 */
#include "ProgressDisplay.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#define OMFHOST_ISATTY(fd) _isatty(fd)
#else
#include <unistd.h>
#define OMFHOST_ISATTY(fd) isatty(fd)
#endif

namespace {

// A message number takes precedence over text; with neither, the label is empty.
std::string Label(const refhost::ProgressRecord& report) {
  if (report.messageNumber != 0) return "message " + std::to_string(report.messageNumber);
  return report.text ? *report.text : std::string();
}

}  // namespace

ProgressDisplay::ProgressDisplay() : m_terminal(OMFHOST_ISATTY(2) != 0) {}

void ProgressDisplay::Show(const refhost::ProgressRecord& report) {
  std::string label = Label(report);
  if (!m_terminal) {
    std::fprintf(stderr, "progress %u/%u %s%s\n", report.percent, report.total, label.c_str(),
                 report.answer ? "" : " (stop requested)");
    return;
  }
  const int width = 30;
  // The report's percent counts out of total: 50 of 200 shows 25%, and 25 * 30 / 100 fills 7 of 30
  // cells. A zero total shows 0 instead of dividing by it.
  unsigned shown = report.total ? report.percent * 100u / report.total : 0;
  // Capped at 100, or the dot count below would go negative and convert to a huge size.
  int filled = static_cast<int>(shown > 100 ? 100 : shown) * width / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(width - filled), '.');
  // Cut to exactly 40 bytes, the width the format pads to, so a shorter label overwrites the one
  // before.
  if (label.size() > 40) label = label.substr(0, 37) + "...";
  std::fprintf(stderr, "\r[%s] %3u%% %-40s", bar.c_str(), shown, label.c_str());
  std::fflush(stderr);
  m_barOpen = true;
}

void ProgressDisplay::Finish() {
  if (m_barOpen) std::fputc('\n', stderr);
  m_barOpen = false;
}
