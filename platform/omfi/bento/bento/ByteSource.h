// Where a container's bytes live: a file opened through the OS layer, or bytes in memory (fuzzing,
// tests). Reads and writes are positioned; sizes and offsets are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/os_services.h"

namespace bento {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `size` bytes at `offset`; `*got` tells how many arrived (fewer only at the end).
  virtual bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t* got) = 0;
  virtual bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
  virtual bool SetSize(std::uint64_t size) = 0;
  // Puts the bytes written so far on the disk; bytes in memory have nowhere to go.
  virtual bool Flush() { return true; }
  // Which file holds the bytes; false for bytes in memory.
  virtual bool Stamp(os::FileStamp* /*stamp*/) const { return false; }

  // True only when all `size` bytes were read.
  bool ReadExactly(std::uint64_t offset, void* data, std::size_t size) {
    std::size_t got = 0;
    return ReadAt(offset, data, size, &got) && got == size;
  }
};

// An existing file for reading; null when it cannot be opened (the OS last error says why).
std::unique_ptr<ByteSource> OpenFileForRead(const std::string& path);
// A new, empty file for reading and writing (replacing any file of that name).
std::unique_ptr<ByteSource> CreateFileForWrite(const std::string& path);
std::unique_ptr<ByteSource> MemoryBytes(std::vector<std::uint8_t> bytes);

}  // namespace bento
