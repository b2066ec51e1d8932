#include "refhost/CallJournal.h"

#include <cstring>

namespace refhost {

void CallJournal::Add(std::string_view entry) {
  char* at;
  if (entry.size() > kBlockBytes / 4) {
    // A long entry gets a block of its own and leaves the current one to the short ones.
    m_blocks.push_back(std::make_unique<char[]>(entry.size()));
    at = m_blocks.back().get();
  } else {
    if (entry.size() > m_left) {
      m_blocks.push_back(std::make_unique<char[]>(kBlockBytes));
      m_free = m_blocks.back().get();
      m_left = kBlockBytes;
    }
    at = m_free;
    m_free += entry.size();
    m_left -= entry.size();
  }
  if (!entry.empty()) std::memcpy(at, entry.data(), entry.size());
  m_entries.emplace_back(at, entry.size());
}

std::vector<std::string> CallJournal::Entries() const { return {m_entries.begin(), m_entries.end()}; }

}  // namespace refhost
