// Decoding the two table-of-contents formats into the model: format 1, an array of 24-byte
// records, and format 2, a byte-coded stream in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bento/TocModel.h"

namespace bento {

struct TocLayout {
  int format = 2;  // 1 or 2, the label's major version
  bool bigEndian = false;
  std::uint64_t blockBytes = 1024;  // format 2 only
  std::uint64_t fileSize = 0;       // every segment must lie inside
};

struct TocFailure {
  int code = 0;
  std::vector<std::string> inserts;
};

// Adds every value segment of `toc` to `model`.
bool DecodeToc(const std::uint8_t* toc, std::size_t size, const TocLayout& layout, TocModel* model,
               TocFailure* failure);

}  // namespace bento
