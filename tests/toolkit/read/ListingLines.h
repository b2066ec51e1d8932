// Reading a listing line by line: the blocks of its nested items and the check that every file mob
// carries one track per channel of its media.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitListing(const std::string& listing);

// The lines from the one that holds `from` up to (not including) the next line at the same
// indentation or less.
std::vector<std::string> ListingBlock(const std::vector<std::string>& lines, const std::string& from);

std::vector<std::string> LinesHolding(const std::vector<std::string>& lines, const std::string& part);

// The value of `key=value` in a line; empty when the line has no such field.
std::string ListingField(const std::string& line, const std::string& key);

// One text per file mob whose tracks are not its media's channels numbered 1 to n; empty when
// every file mob is right. A listing without file mobs gives one text saying so.
std::vector<std::string> FileMobsShortOfChannelTracks(const std::vector<std::string>& lines);
