/*
 * Turns a run of small sequential reads or writes into few large positioned calls. The reader
 * refills its block through ReadAt and copies pieces out; the writer gathers pieces in its block
 * and sends it through WriteAt. Requests of a block or more can skip the block. Both keep their
 * own file offset, and the writer's owner must call Flush after the last bytes.
 */
#include "os/os_block_io.h"

#include <algorithm>
#include <cstring>

namespace os {

void SpaceAhead::Cover(FileHandle h, std::uint64_t end) {
  if (end <= m_end || m_unavailable) return;
  constexpr std::uint64_t kLeast = 8u << 20, kMost = 256u << 20;
  // A write ending at 1 MB reserves up to 9 MB, one ending at 100 MB up to 200 MB.
  const std::uint64_t ahead = std::clamp<std::uint64_t>(end, kLeast, kMost);
  if (!ReserveSpace(h, end + ahead)) {
    // One refusal ends the attempts for good; the writes go on without reserved room.
    m_unavailable = true;
    return;
  }
  m_end = end + ahead;
}

BlockReader::BlockReader(FileHandle h, std::uint64_t offset, std::uint64_t length, std::uint32_t blockBytes)
    : m_handle(h), m_offset(offset), m_remaining(length), m_block(std::max<std::uint32_t>(blockBytes, 1)) {}

// Overwrites the block, so it may run only when every byte in it has been handed out.
bool BlockReader::Fill() {
  const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_block.size(), m_remaining));
  std::uint32_t n = 0;
  const bool ok = ReadAt(m_handle, m_offset, m_block.data(), want, &n);
  m_next = 0;
  m_end = n;
  m_offset += n;
  // A file shorter than the region ends the region.
  m_remaining = n < want ? 0 : m_remaining - n;
  return ok;
}

bool BlockReader::Read(void* data, std::size_t size, std::size_t* got) {
  auto* out = static_cast<std::uint8_t*>(data);
  *got = 0;
  while (*got < size) {
    if (m_next == m_end) {
      if (m_remaining == 0) break;
      // A request of a block or more goes straight to the caller's memory.
      if (size - *got >= m_block.size()) {
        const auto want = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({size - *got, m_remaining, std::uint64_t{0xFFFFFFFFu} & ~std::uint64_t{0xFFFF}}));
        std::uint32_t n = 0;
        const bool ok = ReadAt(m_handle, m_offset, out + *got, want, &n);
        *got += n;
        m_offset += n;
        m_remaining = n < want ? 0 : m_remaining - n;
        if (!ok) return false;
        continue;
      }
      if (!Fill()) return false;
      if (m_end == 0) break;
    }
    const std::size_t n = std::min(size - *got, m_end - m_next);
    std::memcpy(out + *got, m_block.data() + m_next, n);
    m_next += n;
    *got += n;
  }
  return true;
}

// At least one byte, since Write divides by the block size.
BlockWriter::BlockWriter(FileHandle h, std::uint64_t offset, std::uint32_t blockBytes)
    : m_handle(h), m_offset(offset), m_block(std::max<std::uint32_t>(blockBytes, 1)) {}

bool BlockWriter::Flush() {
  if (m_used == 0) return true;
  // A failure leaves offset and count alone, so another Flush repeats the same write.
  if (!WriteAt(m_handle, m_offset, m_block.data(), static_cast<std::uint32_t>(m_used))) return false;
  m_offset += m_used;
  m_used = 0;
  return true;
}

std::uint8_t* BlockWriter::Reserve(std::size_t size) {
  if (size > m_block.size()) return nullptr;
  // With 1,000,000 of 1,048,576 bytes used, a request for 100,000 flushes first, because the room
  // must be contiguous.
  if (m_used + size > m_block.size() && !Flush()) return nullptr;
  std::uint8_t* at = m_block.data() + m_used;
  m_used += size;
  return at;
}

void BlockWriter::Unreserve(std::size_t size) { m_used -= std::min(size, m_used); }

bool BlockWriter::Write(const void* data, std::size_t size) {
  const auto* in = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // Only with an empty block: `m_offset` is where buffered bytes belong, and a direct write
    // would land there.
    if (m_used == 0 && size >= m_block.size()) {
      // Whole blocks of the caller's go out as they are.
      const std::size_t n = size - size % m_block.size();
      for (std::size_t done = 0; done < n;) {
        const auto part = static_cast<std::uint32_t>(std::min<std::size_t>(n - done, 1u << 30));
        if (!WriteAt(m_handle, m_offset, in + done, part)) return false;
        m_offset += part;
        done += part;
      }
      in += n;
      size -= n;
      continue;
    }
    const std::size_t n = std::min(size, m_block.size() - m_used);
    std::memcpy(m_block.data() + m_used, in, n);
    m_used += n;
    in += n;
    size -= n;
    if (m_used == m_block.size() && !Flush()) return false;
  }
  return true;
}

}  // namespace os
