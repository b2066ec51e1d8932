/*
 * Serves small reads of a byte range from one block held in memory, going to the file only when
 * the block cannot answer.
 */
#include "Kelvane/omfformat/write/SourceReadBuffer.h"

#include <algorithm>

#include "os/os_services.h"

namespace {

// Large enough that system calls vanish from the copy's cost, small enough to stay in a core's
// second-level cache while the copy picks and turns its samples.
constexpr std::uint32_t kBlockBytes = 256u << 10;

}  // namespace

// An end before the beginning becomes an empty range, which keeps m_end - m_begin from wrapping.
SourceReadBuffer::SourceReadBuffer(FileHandle file, std::uint64_t begin, std::uint64_t end)
    : m_file(file), m_begin(begin), m_end(std::max(begin, end)) {}

bool SourceReadBuffer::Fetch(std::uint64_t offset, std::uint32_t count, const std::uint8_t** data,
                             std::uint32_t* got) {
  *data = nullptr;
  *got = 0;
  if (offset >= m_end - m_begin) return true;
  const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_end - m_begin - offset));
  // With 262144 bytes held from offset 0, a request for 4096 at 260000 finds 2144 and reads a new
  // block there, unless the file is known to end in this one.
  const bool held = offset >= m_blockOffset && offset - m_blockOffset <= m_blockBytes &&
                    (m_blockOffset + m_blockBytes - offset >= want || m_fileEnds);
  if (!held) {
    m_block.resize(std::max(kBlockBytes, want));
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_block.size(), m_end - m_begin - offset));
    m_blockOffset = offset;
    m_blockBytes = 0;
    if (!os::ReadAt(m_file, m_begin + offset, m_block.data(), size, &m_blockBytes)) {
      // Emptied so that the next call reads again instead of taking the failure for the file's
      // end.
      m_blockBytes = 0;
      m_fileEnds = false;
      return false;
    }
    m_fileEnds = m_blockBytes < size;
  }
  const std::uint64_t within = offset - m_blockOffset;
  *data = m_block.data() + within;
  *got = static_cast<std::uint32_t>(std::min<std::uint64_t>(want, m_blockBytes - within));
  return true;
}
