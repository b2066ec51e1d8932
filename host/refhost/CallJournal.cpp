/*
 * Packs journal entries into compact records and turns them back into text on demand. An added
 * entry has its operation numbered, and then number, text length and text are written into a
 * block; reading decodes them in that same order and puts path and operation name in front. Blocks
 * are added but not moved or freed here, so the record pointers in the entries stay valid.
 */
#include "refhost/CallJournal.h"

#include <cstring>

namespace refhost {

namespace {

// Enough for a 64-bit number at seven bits a byte.
constexpr std::size_t kMaxNumberBytes = 10;

// Writes the low seven bits first; a set high bit means another byte follows, so 300 becomes 0xAC
// 0x02.
char* PutNumber(char* at, std::size_t n) {
  while (n >= 0x80) {
    *at++ = static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  *at++ = static_cast<char>(n);
  return at;
}

const char* GetNumber(const char* at, std::size_t* n) {
  std::size_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
  }
  *n = value;
  return at;
}

}  // namespace

const char* CallJournal::Keep(std::size_t operation, std::string_view text) {
  char head[2 * kMaxNumberBytes];
  const std::size_t headSize = static_cast<std::size_t>(PutNumber(PutNumber(head, operation), text.size()) - head);
  const std::size_t size = headSize + text.size();
  char* at;
  if (size > kBlockBytes / 4) {
    // A long text gets a block of its own and leaves the current one to the short ones.
    m_blocks.push_back(std::make_unique<char[]>(size));
    at = m_blocks.back().get();
  } else {
    // What is left of the old block is given up, always less than a quarter of it.
    if (size > m_left) {
      m_blocks.push_back(std::make_unique<char[]>(kBlockBytes));
      m_free = m_blocks.back().get();
      m_left = kBlockBytes;
    }
    at = m_free;
    m_free += size;
    m_left -= size;
  }
  std::memcpy(at, head, headSize);
  if (!text.empty()) std::memcpy(at + headSize, text.data(), text.size());
  return at;
}

// The map compares addresses, not characters. Numbers start at 1 because 0 marks an entry without
// an operation.
std::size_t CallJournal::OperationNumber(const char* operation) {
  auto [it, made] = m_operationNumbers.emplace(operation, m_operations.size() + 1);
  if (made) m_operations.push_back(operation);
  return it->second;
}

void CallJournal::Add(const std::string& path, const char* operation, std::string_view rest) {
  m_entries.push_back(Entry{&path, Keep(OperationNumber(operation), rest)});
}

void CallJournal::Add(std::string_view entry) { m_entries.push_back(Entry{nullptr, Keep(0, entry)}); }

std::string CallJournal::operator[](std::size_t i) const {
  const Entry& e = m_entries[i];
  std::size_t operation = 0, size = 0;
  const char* text = GetNumber(GetNumber(e.record, &operation), &size);
  const std::string_view rest(text, size);
  if (!e.path) return std::string(rest);
  std::string line = *e.path;
  line += '.';
  line += m_operations[operation - 1];
  line += rest;
  return line;
}

std::vector<std::string> CallJournal::Entries() const {
  std::vector<std::string> out;
  out.reserve(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) out.push_back((*this)[i]);
  return out;
}

}  // namespace refhost
