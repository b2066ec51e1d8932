// Decoding the two table-of-contents formats into the model: format 1, an array of 24-byte
// records, and format 2, a byte-coded stream in blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Adds the value segments of a TOC to `model`, fed in chunks so that the TOC never needs to be in
// memory whole: each chunk but the last is ChunkBytes() long.
class TocDecoder {
 public:
  TocDecoder(const TocLayout& layout, TocModel* model, TocFailure* failure);
  ~TocDecoder();
  std::size_t ChunkBytes() const;
  bool Feed(const std::uint8_t* chunk, std::size_t size, std::uint64_t offsetInToc);
  bool Finish();

 private:
  struct State;
  TocLayout m_layout;
  std::unique_ptr<State> m_state;
};

}  // namespace bento
