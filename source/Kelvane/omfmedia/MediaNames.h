// Name rules of the media engine: the file name of a locator path and the audio extensions that
// are cut off channel names.
#pragma once

#include <cstddef>
#include <string>

// The last component of a path (after the last '\', '/' or Macintosh ':'), cut to fit `size` bytes
// with its terminator; returns `out`.
char* GetFileNameFromPath(const char* pszPath, char* pszFilename, std::size_t size);
// The '.' that begins a known audio extension at the end of `name`, or null.
char* FindKnownAudioExtension(char* name);
// Copies `text` into `out` of `size` bytes (size > 0), cut on a whole UTF-8 character; true when cut.
bool CopyBounded(const char* text, char* out, std::size_t size);
