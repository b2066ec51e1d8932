// What a command prints, for the tests that let sox judge audio our code wrote.
#pragma once

#include <string>

// Standard output of `command` (binary-safe); `ok`, when given, tells whether it ran to a zero
// exit. The Windows build's test environment runs no commands: empty and not ok.
std::string CommandOutput(const std::string& command, bool* ok = nullptr);

// Whether sox can be run here (never inside the Windows build's test environment).
bool SoxAvailable();
