// A read stream's bytes fetched ahead in large blocks: callers take a few kilobytes at a time in
// order, and the container or file underneath sees one read per block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace media {

class ReadAhead {
 public:
  // Reads up to `size` bytes at `offset`; `*got` is short only where the source ends.
  using Source = std::function<bool(std::uint64_t offset, void* data, std::size_t size, std::size_t* got)>;

  // As `source` would, for reads that lie before `end` (the end of the stream's bytes): the block
  // never reaches past it, so that a short stream holds no more than it has.
  bool Read(const Source& source, std::uint64_t end, std::uint64_t offset, void* data, std::size_t size,
            std::size_t* got);
  void Release();

 private:
  std::unique_ptr<std::uint8_t[]> m_block;
  std::size_t m_capacity = 0;
  std::uint64_t m_start = 0;  // stream offset of the block's first byte
  std::size_t m_length = 0;   // bytes of the block that hold the stream's
};

}  // namespace media
