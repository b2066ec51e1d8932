/*
 * Serves small in-order reads from one buffered block and refills it from the source when the
 * wanted offset falls outside. Reads too large for the block, or reaching the stream's end, bypass
 * it.
 */
#include "media/ReadAhead.h"

#include <algorithm>
#include <cstring>

#include "os/os_block_io.h"

namespace media {

bool ReadAhead::Read(const Source& source, std::uint64_t end, std::uint64_t offset, void* data, std::size_t size,
                     std::size_t* got) {
  auto* out = static_cast<std::uint8_t*>(data);
  *got = 0;
  while (*got < size) {
    const std::uint64_t at = offset + *got;
    if (at >= m_start && at - m_start < m_length) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - *got, m_length - (at - m_start)));
      std::memcpy(out + *got, m_block.get() + (at - m_start), n);
      *got += n;
      continue;
    }
    const std::size_t want = size - *got;
    const std::uint64_t left = end > at ? end - at : 0;
    // Sized once per block: a stream with 10 bytes left gets a capacity of at most 10, kept until
    // Release.
    if (!m_block) m_capacity = static_cast<std::size_t>(std::min<std::uint64_t>(os::kIoBlockBytes, left));
    // What a block would not hold, or what lies past the stream's end, goes straight through.
    if (want >= m_capacity || left <= want) {
      std::size_t n = 0;
      const bool ok = source(at, out + *got, want, &n);
      *got += n;
      return ok;
    }
    if (!m_block) m_block.reset(new std::uint8_t[m_capacity]);
    // Emptied before the refill, so a failed read cannot leave old bytes filed under the new
    // offset.
    m_length = 0;
    m_start = at;
    if (!source(at, m_block.get(), static_cast<std::size_t>(std::min<std::uint64_t>(m_capacity, left)), &m_length))
      return m_length = 0, false;
    if (m_length == 0) break;
  }
  return true;
}

void ReadAhead::Release() {
  m_block.reset();
  m_capacity = 0;
  m_length = 0;
}

}  // namespace media
