#include "refhost/CallJournal.h"

#include <cstring>

namespace refhost {

std::string_view CallJournal::Keep(std::string_view text) {
  char* at;
  if (text.size() > kBlockBytes / 4) {
    // A long text gets a block of its own and leaves the current one to the short ones.
    m_blocks.push_back(std::make_unique<char[]>(text.size()));
    at = m_blocks.back().get();
  } else {
    if (text.size() > m_left) {
      m_blocks.push_back(std::make_unique<char[]>(kBlockBytes));
      m_free = m_blocks.back().get();
      m_left = kBlockBytes;
    }
    at = m_free;
    m_free += text.size();
    m_left -= text.size();
  }
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return {at, text.size()};
}

void CallJournal::Add(const std::string& path, const char* operation, std::string_view rest) {
  m_entries.push_back(Entry{&path, operation, Keep(rest)});
}

void CallJournal::Add(std::string_view entry) { m_entries.push_back(Entry{nullptr, nullptr, Keep(entry)}); }

std::string CallJournal::operator[](std::size_t i) const {
  const Entry& e = m_entries[i];
  if (!e.path) return std::string(e.rest);
  std::string text = *e.path;
  text += '.';
  text += e.operation;
  text += e.rest;
  return text;
}

std::vector<std::string> CallJournal::Entries() const {
  std::vector<std::string> out;
  out.reserve(m_entries.size());
  for (std::size_t i = 0; i < m_entries.size(); ++i) out.push_back((*this)[i]);
  return out;
}

}  // namespace refhost
