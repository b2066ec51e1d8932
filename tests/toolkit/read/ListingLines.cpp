/*
 * Cuts a listing into lines and answers questions about them by plain text search, keeping no
 * state between calls. The check of the file mobs builds on the other helpers: it takes the block
 * under a file mob, reads the channel count from the first media line there and compares the
 * block's track lines with it.
 */
#include "ListingLines.h"

#include <cstdlib>
#include <sstream>

std::vector<std::string> SplitListing(const std::string& listing) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> ListingBlock(const std::vector<std::string>& lines, const std::string& from) {
  std::vector<std::string> block;
  std::size_t indent = std::string::npos;
  for (const std::string& l : lines) {
    // An empty line, or one of spaces only, gives npos here. That is larger than any indentation,
    // so inside a block such a line is kept and does not end it.
    const std::size_t lead = l.find_first_not_of(' ');
    if (indent == std::string::npos) {
      if (l.find(from) != std::string::npos) {
        indent = lead;
        block.push_back(l);
      }
    } else if (lead <= indent) {
      break;
    } else {
      block.push_back(l);
    }
  }
  return block;
}

std::vector<std::string> LinesHolding(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) found.push_back(l);
  return found;
}

std::string ListingField(const std::string& line, const std::string& key) {
  // A match counts only at the start of the line or after a space, so key "rate" passes over
  // "samplerate=".
  const std::string lead = key + "=";
  std::size_t at = line.find(lead);
  while (at != std::string::npos && at > 0 && line[at - 1] != ' ') at = line.find(lead, at + 1);
  if (at == std::string::npos) return {};
  at += lead.size();
  return line.substr(at, line.find(' ', at) - at);
}

std::vector<std::string> FileMobsShortOfChannelTracks(const std::vector<std::string>& lines) {
  std::vector<std::string> problems;
  std::size_t fileMobs = 0;
  for (const std::string& line : lines) {
    if (line.rfind("mob ", 0) != 0 || line.find(" kind=FILE") == std::string::npos) continue;
    ++fileMobs;
    const std::string mob = line.substr(0, line.find(" kind="));
    const std::vector<std::string> block = ListingBlock(lines, line);
    // Every track's media line names the same stream; the first tells the channels.
    const std::vector<std::string> media = LinesHolding(block, "media track=1 ");
    const std::size_t at = media.empty() ? std::string::npos : media[0].find(" channels=");
    if (at == std::string::npos) {
      problems.push_back(mob + ": no media line with its channels");
      continue;
    }
    // The text " channels=" is 10 characters long, and atoi stops at the first character that is
    // not a digit.
    const int channels = std::atoi(media[0].c_str() + at + 10);
    const std::vector<std::string> tracks = LinesHolding(block, "  track ");
    if (tracks.size() != static_cast<std::size_t>(channels)) {
      problems.push_back(mob + ": " + std::to_string(tracks.size()) + " tracks, its media has " +
                         std::to_string(channels) + " channels");
      continue;
    }
    // The counts agree by now, so tracks[k] is in range. The space after the number keeps track 1
    // from matching track 10.
    for (int k = 0; k < channels; ++k)
      if (tracks[k].find("  track " + std::to_string(k + 1) + " ") == std::string::npos)
        problems.push_back(mob + ": track " + std::to_string(k + 1) + " is not channel " + std::to_string(k + 1));
  }
  if (fileMobs == 0) problems.push_back("no file mob");
  return problems;
}
