// Progress on stderr: a redrawn bar on a terminal, one plain line per report otherwise.
#pragma once

#include "refhost/HostContext.h"

class ProgressDisplay {
 public:
  ProgressDisplay();
  ~ProgressDisplay() { Finish(); }
  void Show(const refhost::ProgressRecord& report);
  // Ends a bar line so that later output starts on a fresh line.
  void Finish();

 private:
  bool m_terminal;
  bool m_barOpen = false;
};
