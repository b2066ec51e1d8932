// What each embedding copy found of its source file, for the driver's decision to delete it.
#pragma once

#include <string>

class CKvOmf;
class SampleSource;

// Notes the file `source` reads as `path` when its copy begins. A later copy of the same path
// (another channel of it) that finds another file, or the file in another state, leaves the
// source without a stamp, and so does a file that cannot be told.
void NoteCopiedSource(CKvOmf& omf, const std::string& path, const SampleSource& source);
