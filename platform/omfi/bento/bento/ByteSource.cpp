#include "bento/ByteSource.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "os/os_services.h"

namespace bento {
namespace {

// The OS layer moves at most 4 GB - 1 per call.
constexpr std::size_t kMaxChunk = 1u << 30;

class FileBytes final : public ByteSource {
 public:
  FileBytes(os::FileHandle handle, std::uint64_t size) : m_handle(handle), m_size(size) {}
  ~FileBytes() override { os::Close(m_handle); }

  std::uint64_t Size() const override { return m_size; }

  bool ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (offset >= m_size) return true;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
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

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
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
    if (!os::SetSize(m_handle, size)) return false;
    m_size = size;
    return true;
  }

 private:
  os::FileHandle m_handle;
  std::uint64_t m_size;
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
