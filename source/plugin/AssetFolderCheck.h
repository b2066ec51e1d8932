// Whether converted audio can be written into the import's asset folder, learned before any
// conversion starts so that a folder that cannot take files ends the import at once.
#pragma once

#include <string>

enum class AssetFolderState {
  kWritable,
  kMissing,     // no folder of that name (or a file stands there)
  kUnwritable,  // read-only, or no file can be created and written in it
};

// What `folder` (with its trailing separator) is for the converted audio.
AssetFolderState CheckAssetFolder(const std::string& folder);
