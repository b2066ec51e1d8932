// Sequential file I/O in large blocks on top of the positioned handle calls. A format reads and
// writes in the units it defines (a few kilobytes of samples at a time); the file sees one call
// per block, and no seek between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/os_services.h"

namespace os {

inline constexpr std::uint32_t kIoBlockBytes = 1u << 20;

// Room set aside ahead of a file that is written from start to end, so that the file system
// allocates it in large extents instead of a block at a time as the writes arrive (much of a
// buffered write's cost). The room grows with the file, from 8 MB to 256 MB at a time. The owner
// gives back what lies past the last byte by setting the file's size when it is done.
class SpaceAhead {
 public:
  // Before a write that ends at `end`.
  void Cover(FileHandle h, std::uint64_t end);
  bool reserved() const { return m_end != 0; }

 private:
  std::uint64_t m_end = 0;
  bool m_unavailable = false;
};

// Reads `length` bytes of a file from `offset` on, in order.
class BlockReader {
 public:
  BlockReader(FileHandle h, std::uint64_t offset, std::uint64_t length, std::uint32_t blockBytes = kIoBlockBytes);

  // Copies up to `size` bytes from the current position; `*got` is short only at the end of the
  // region or of the file. False on a read error (the last error says which).
  bool Read(void* data, std::size_t size, std::size_t* got);
  std::uint64_t remaining() const { return m_remaining + (m_end - m_next); }

 private:
  bool Fill();

  FileHandle m_handle;
  std::uint64_t m_offset;     // file offset of the next block
  std::uint64_t m_remaining;  // region bytes not read from the file yet
  std::vector<std::uint8_t> m_block;
  std::size_t m_next = 0, m_end = 0;  // unread bytes of the block
};

// Writes bytes in order from `offset` on. Nothing reaches the file before a block is full or
// Flush is called; the destructor does not flush, so that a failed write is never missed.
class BlockWriter {
 public:
  BlockWriter(FileHandle h, std::uint64_t offset, std::uint32_t blockBytes = kIoBlockBytes);

  bool Write(const void* data, std::size_t size);
  // Room for `size` bytes (at most the block size) to fill in place, such as samples converted
  // straight into the output block; null when the block could not be written out to make room.
  std::uint8_t* Reserve(std::size_t size);
  // Gives back the last `size` bytes of the room the last Reserve handed out, left unfilled.
  void Unreserve(std::size_t size);
  bool Flush();
  std::uint64_t position() const { return m_offset + m_used; }  // file offset of the next byte

 private:
  FileHandle m_handle;
  std::uint64_t m_offset;  // file offset of the block
  std::vector<std::uint8_t> m_block;
  std::size_t m_used = 0;
};

}  // namespace os
