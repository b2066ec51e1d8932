// A byte range of an open source file read in large blocks, each at its own position: a copy that
// asks for a few kilobytes at a time costs one system call per block and no seek at all.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FileHelpers.h"

class SourceReadBuffer {
 public:
  // The bytes [begin, end) of `file`, which stays the caller's.
  SourceReadBuffer(FileHandle file, std::uint64_t begin, std::uint64_t end);

  // Up to `count` bytes at `offset` from the range's start: `*data` points at them until the next
  // call, `*got` is short where the range or the file ends. False when the system's read fails.
  bool Fetch(std::uint64_t offset, std::uint32_t count, const std::uint8_t** data, std::uint32_t* got);

 private:
  FileHandle m_file;
  std::uint64_t m_begin, m_end;
  std::vector<std::uint8_t> m_block;
  std::uint64_t m_blockOffset = 0;  // from the range's start
  std::uint32_t m_blockBytes = 0;   // what the last read gave
  bool m_fileEnds = false;          // inside the block: nothing lies beyond it
};
