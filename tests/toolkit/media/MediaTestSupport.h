// Opening sample files and finding their mobs by name, for the media tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "omfi/OMMedia.h"
#include "omfi/OMToolkit.h"

// A session with one file open for reading; everything is released at the end.
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path);
  ~OpenedFile();
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  ToolkitFile* file() const { return m_file; }
  omfErr_t openResult() const { return m_result; }
  // The first mob of that name (and of the kind when it is not kAllMob), null when none.
  ToolkitObject Mob(const std::string& name, std::int32_t kind = kAllMob) const;
  ToolkitObject Sound() const;  // the file's sound data kind
  // Closes the file before the session stops.
  void Close();

 private:
  ToolkitFile* m_file = nullptr;
  omfErr_t m_result = 0;
};

// Every frame of the stream, fetched in blocks of `framesPerFetch` (the handle stays open).
std::vector<std::uint8_t> FetchAll(ToolkitMedia* media, omfLength_t framesPerFetch, omfErr_t* error = nullptr);
