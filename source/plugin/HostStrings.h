// Reading the host's texts. Display texts go through the shared 1024-byte conversion; paths are
// converted whole, never cut.
#pragma once

#include <string>

#include "vesp/Basics.h"

// UTF-8 of a borrowed host string for logs and names (cut to 1023 bytes); "" for none.
std::string HostDisplayText(vesp::String* borrowed);
// UTF-8 of a borrowed host string that is a path, whole; "" for none.
std::string HostPathText(vesp::String* borrowed);
