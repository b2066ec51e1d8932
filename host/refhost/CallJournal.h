// The record of every call the plug-in made on host objects, one entry a call.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace refhost {

// A session of a hundred thousand clips journals millions of calls, and the host's memory counts
// as much as the plug-in's in what an editor holds: an entry keeps the object's path and the
// operation's name by pointer (both live as long as the run) and only the rest of its text,
// packed into large blocks.
class CallJournal {
 public:
  // "path.operation" followed by `rest`; `path` and `operation` must outlive the journal.
  void Add(const std::string& path, const char* operation, std::string_view rest);
  void Add(std::string_view entry);
  std::size_t size() const { return m_entries.size(); }
  std::string operator[](std::size_t i) const;
  std::vector<std::string> Entries() const;

 private:
  struct Entry {
    const std::string* path;  // null for an entry given whole
    const char* operation;
    std::string_view rest;
  };
  std::string_view Keep(std::string_view text);

  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;  // the unused end of the current block
  std::size_t m_left = 0;
  std::deque<Entry> m_entries;
};

}  // namespace refhost
