// The path a host media asset gets for media that an imported file names: the file the user has.
#pragma once

#include <string>

// `named` is what the import learned of the media (a converted file, a locator's path, or a bare
// file name). A path that names an existing file, or a file of the import's own asset folder
// (converted audio), stands; otherwise the media is looked for beside the OMF file, under the
// last part of the name (after its last '\', '/' or Macintosh ':'). Empty stays empty.
std::string AssetPathOf(const std::string& named, const std::string& omfFolder, const std::string& assetFolder);
