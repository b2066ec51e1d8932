#include "ExportedFileCheck.h"

#include <sstream>

#include "Listing.h"

namespace {

int Field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 2);
}

}  // namespace

std::vector<std::string> CheckExportedFile(const std::string& path, std::string* listing) {
  std::vector<std::string> problems;
  const std::string text = ListOmfFile(path);
  if (listing) *listing = text;
  if (text.find("\nend errors=0") == std::string::npos) problems.push_back("the listing reports errors");
  std::istringstream lines(text);
  std::string line, mob;
  int tracks = -1;
  bool checked = false;
  auto finish = [&] {
    if (!mob.empty() && !checked) problems.push_back(mob + ": " + std::to_string(tracks) + " tracks without media lines");
  };
  while (std::getline(lines, line)) {
    if (line.rfind("mob ", 0) == 0) {
      finish();
      mob.clear();
      tracks = -1;
      checked = false;
      if (line.find(" kind=FILE ") != std::string::npos) {
        mob = line.substr(0, line.find(" kind="));
        tracks = Field(line, "tracks");
      }
    } else if (!mob.empty() && !checked && line.find("media track=") != std::string::npos) {
      const int channels = Field(line, "channels");
      if (channels != tracks)
        problems.push_back(mob + ": " + std::to_string(tracks) + " tracks, its media has " + std::to_string(channels) +
                           " channels");
      checked = true;  // every track's media line names the same stream
    }
  }
  finish();
  return problems;
}
