// Whether converted audio can be written into the import's asset folder, learned before any
// conversion starts so that a folder that cannot take files ends the import at once.
#pragma once

#include <string>

// True when `folder` (with its trailing separator) is a folder in which a file can be created
// and written.
bool AssetFolderIsWritable(const std::string& folder);
