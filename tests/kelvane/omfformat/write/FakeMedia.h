// Media calls that keep what the writer hands them, and can be told to fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvane/omfformat/write/OMFWriterMedia.h"

struct FakeStream {
  std::int32_t bits = 0;
  Rational rate{0, 1};
  std::vector<std::int64_t> blocks;  // sample counts of the writes, in order
  std::string bytes;
  bool closed = false;
  bool raw = false;  // some samples came in the stream's own byte order
  bool filled = false;  // some were put straight into the stream's room
  std::string room;
};

class FakeMedia {
 public:
  FakeMedia();
  ~FakeMedia();
  std::vector<FakeStream> streams;
  std::int32_t failWriteAt = -1;  // 0-based write that fails with 84
  std::int32_t links = 0;
  bool failCreate = false;
};
