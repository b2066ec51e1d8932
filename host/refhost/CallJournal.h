// The record of every call the plug-in made on host objects, one entry a call.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refhost {

// Entries are packed into large text blocks instead of being strings of their own: a session of
// a hundred thousand clips journals millions of calls, and the host's memory counts as much as the
// plug-in's in what an editor holds.
class CallJournal {
 public:
  void Add(std::string_view entry);
  std::size_t size() const { return m_entries.size(); }
  std::string_view operator[](std::size_t i) const { return m_entries[i]; }
  std::vector<std::string> Entries() const;

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;  // the unused end of the current block
  std::size_t m_left = 0;
  std::deque<std::string_view> m_entries;
};

}  // namespace refhost
