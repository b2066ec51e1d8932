// The command line of omfhost.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct HostOptions {
  std::string command;  // "import" or "export"
  std::string input;    // FILE.omf for import, SESSION.json for export
  std::optional<std::string> assets;
  std::optional<std::string> out;
  std::optional<std::string> result;
  std::optional<std::string> plugin;
  std::optional<std::string> appData;
  bool debugOutput = false;
  bool help = false;
};

// Fills `options` or gives the reason the arguments cannot be used.
bool ParseCommandLine(const std::vector<std::string>& args, HostOptions* options, std::string* error);

const char* UsageText();
