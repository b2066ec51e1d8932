// What an exported file must be for any reader: listed by the toolkit without errors, and every
// file mob with as many tracks as its media has channels.
#pragma once

#include <string>
#include <vector>

// The problems found; empty when there are none. `listing` receives the file's listing.
std::vector<std::string> CheckExportedFile(const std::string& path, std::string* listing = nullptr);
