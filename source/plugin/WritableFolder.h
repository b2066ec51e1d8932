// Whether a file can be written into a folder, learned before any work starts: the import's
// asset folder and the folder of an export's target are tested so that a folder that cannot
// take files ends the conversion at once, named, with nothing read or written.
#pragma once

#include <string>

enum class FolderState {
  kWritable,
  kMissing,     // no folder of that name (or a file stands there)
  kUnwritable,  // read-only, or no file can be created and written in it
};

// What `folder` (with its trailing separator) is for the files a conversion writes.
FolderState CheckFolder(const std::string& folder);

inline bool FolderIsWritable(const std::string& folder) {
  return CheckFolder(folder) == FolderState::kWritable;
}
