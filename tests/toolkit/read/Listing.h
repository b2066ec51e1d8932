// The listing of an OMF file as the sample listings show it, made through the toolkit's calls
// only, media lines included (raw media named by relative locators is looked for beside the
// file).
#pragma once

#include <string>

// The listing of the file at `path` (or of `bytes` when given); a file that does not open gives
// its open error as the only item.
std::string ListOmfFile(const std::string& path);
std::string ListOmfBytes(const std::string& bytes, const std::string& name);
