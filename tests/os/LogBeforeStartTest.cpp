#include <gtest/gtest.h>

#include "common/Log.h"
#include "os/os_services.h"

namespace {

// This executable never starts the log, so the log path is still empty here.
TEST(LogBeforeStart, LineIsLostAndTheSystemTextReachesTheDebugger) {
  std::vector<std::string> debug;
  os::SetDebugSink([&](const std::string& text) { debug.push_back(text); });
  LogPrintf(1, 0, "nowhere");
  os::SetDebugSink(nullptr);
  EXPECT_TRUE(LogFilePath().empty());
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0], os::ErrorText(os::kErrFileNotFound) + "\r\n");
}

}  // namespace
