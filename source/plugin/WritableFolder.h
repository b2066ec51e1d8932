// Whether a file can be written into a folder, learned before any work starts: the import's
// asset folder and the folder of an export's target are tested so that a folder that cannot
// take files ends the conversion at once, named, with nothing read or written.
#pragma once

#include <string>

// True when `folder` (with its trailing separator) is a folder in which a file can be created
// and written.
bool FolderIsWritable(const std::string& folder);
