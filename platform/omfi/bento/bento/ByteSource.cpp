#include "bento/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "os/os_block_io.h"
#include "os/os_services.h"

namespace bento {
namespace {

// The OS layer moves at most 4 GB - 1 per call.
constexpr std::size_t kMaxChunk = 1u << 30;

// A container's metadata is read a few bytes at a time all over the file (properties, references,
// names), so small reads are answered from a handful of aligned blocks read whole; a read of a
// block or more goes straight to the file. Writes drop the blocks they touch.
class FileBytes final : public ByteSource {
 public:
  FileBytes(os::FileHandle handle, std::uint64_t size) : m_handle(handle), m_size(size) {}
  ~FileBytes() override {
    GiveBackRoom();
    os::Close(m_handle);
  }

  bool Flush() override { return GiveBackRoom() && os::FlushFile(m_handle); }
  bool Stamp(os::FileStamp* stamp) const override { return os::StampOf(m_handle, stamp); }

  std::uint64_t Size() const override { return m_size; }

  bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (offset >= m_size) return true;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
    if (size >= kReadBlock) return ReadDirect(offset, data, size, got);
    auto* p = static_cast<std::uint8_t*>(data);
    while (*got < size) {
      const std::uint64_t at = offset + *got;
      const Block* b = BlockAt(at - at % kReadBlock);
      if (!b) return false;
      const std::size_t within = static_cast<std::size_t>(at - b->start);
      if (within >= b->length) break;  // the file ended before the block did
      const std::size_t n = std::min(size - *got, b->length - within);
      std::memcpy(p + *got, b->bytes.data() + within, n);
      *got += n;
    }
    return true;
  }

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    Forget(offset, size);
    // A container is written from start to end (only its headers are patched behind the end).
    if (offset + size > m_size) m_room.Cover(m_handle, offset + size);
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
      const std::size_t chunk = std::min(size - done, kMaxChunk);
      if (!os::WriteAt(m_handle, offset + done, p + done, static_cast<std::uint32_t>(chunk))) return false;
      done += chunk;
    }
    m_size = std::max(m_size, offset + size);
    return true;
  }

  bool SetSize(std::uint64_t size) override {
    Forget(0, UINT64_MAX);
    if (!os::SetSize(m_handle, size)) return false;
    m_size = size;
    return true;
  }

 private:
  static constexpr std::size_t kReadBlock = 64 * 1024;
  static constexpr std::size_t kBlocks = 8;
  static constexpr std::uint64_t kNoBlock = UINT64_MAX;

  struct Block {
    std::uint64_t start = kNoBlock;
    std::size_t length = 0;
    std::uint64_t lastUse = 0;
    std::vector<std::uint8_t> bytes;
  };

  bool ReadDirect(std::uint64_t offset, void* data, std::size_t size, std::size_t* got) {
    auto* p = static_cast<std::uint8_t*>(data);
    while (*got < size) {
      const std::size_t chunk = std::min(size - *got, kMaxChunk);
      std::uint32_t n = 0;
      if (!os::ReadAt(m_handle, offset + *got, p + *got, static_cast<std::uint32_t>(chunk), &n)) return false;
      *got += n;
      if (n < chunk) break;
    }
    return true;
  }

  // The block that starts at `start`, read when it is not held (replacing the least recently
  // used one); null when the read fails.
  const Block* BlockAt(std::uint64_t start) {
    Block* victim = &m_blocks[0];
    for (Block& b : m_blocks) {
      if (b.start == start) {
        b.lastUse = ++m_clock;
        return &b;
      }
      if (b.lastUse < victim->lastUse) victim = &b;
    }
    victim->start = kNoBlock;
    victim->bytes.resize(kReadBlock);
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, m_size - start));
    std::size_t got = 0;
    if (!ReadDirect(start, victim->bytes.data(), want, &got)) return nullptr;
    victim->start = start;
    victim->length = got;
    victim->lastUse = ++m_clock;
    return victim;
  }

  // Room set aside past the last byte is given back before the file is flushed, so that what
  // reaches the disk is the file as it stays; the file keeps the size it was written to.
  bool GiveBackRoom() {
    if (!m_room.reserved() || m_roomGivenBack) return true;
    m_roomGivenBack = os::SetSize(m_handle, m_size);
    return m_roomGivenBack;
  }

  void Forget(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t end = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
    for (Block& b : m_blocks)
      if (b.start != kNoBlock && b.start < end && offset < b.start + kReadBlock) b.start = kNoBlock, b.lastUse = 0;
  }

  os::FileHandle m_handle;
  std::uint64_t m_size;
  os::SpaceAhead m_room;
  bool m_roomGivenBack = false;
  Block m_blocks[kBlocks];
  std::uint64_t m_clock = 0;
};

class MemoryBytesSource final : public ByteSource {
 public:
  explicit MemoryBytesSource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  std::uint64_t Size() const override { return m_bytes.size(); }
  bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (offset >= m_bytes.size()) return true;
    *got = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_bytes.size() - offset));
    std::memcpy(data, m_bytes.data() + offset, *got);
    return true;
  }
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
    if (offset > std::numeric_limits<std::size_t>::max() - size) return false;
    if (offset + size > m_bytes.size()) m_bytes.resize(static_cast<std::size_t>(offset + size));
    std::memcpy(m_bytes.data() + offset, data, size);
    return true;
  }
  bool SetSize(std::uint64_t size) override {
    if (size > std::numeric_limits<std::size_t>::max()) return false;
    m_bytes.resize(static_cast<std::size_t>(size));
    return true;
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileForRead(const std::string& path) {
  os::FileHandle h = os::OpenExistingForRead(path);
  if (h == os::kInvalidHandle || h == os::kNoFile) return nullptr;
  std::uint64_t size = 0;
  if (!os::GetSize(h, &size)) {
    os::Close(h);
    return nullptr;
  }
  return std::make_unique<FileBytes>(h, size);
}

std::unique_ptr<ByteSource> CreateFileForWrite(const std::string& path) {
  os::FileHandle h = os::CreateReplace(path);
  if (h == os::kInvalidHandle || h == os::kNoFile) return nullptr;
  // A later writer to the same target may clear away the files of writers that died, not this one.
  os::HoldWhileWriting(h);
  return std::make_unique<FileBytes>(h, 0);
}

std::unique_ptr<ByteSource> MemoryBytes(std::vector<std::uint8_t> bytes) {
  return std::make_unique<MemoryBytesSource>(std::move(bytes));
}

}  // namespace bento
