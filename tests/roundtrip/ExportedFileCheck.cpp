/*
 * Lists the exported file once and draws every problem from that text: the closing error count and
 * the file mobs short of channel tracks.
 */
#include "ExportedFileCheck.h"

#include "Listing.h"
#include "ListingLines.h"

std::vector<std::string> CheckExportedFile(const std::string& path, std::string* listing) {
  std::vector<std::string> problems;
  const std::string text = ListOmfFile(path);
  if (listing) *listing = text;
  if (text.find("\nend errors=0") == std::string::npos) problems.push_back("the listing reports errors");
  for (const std::string& problem : FileMobsShortOfChannelTracks(SplitListing(text))) problems.push_back(problem);
  return problems;
}
