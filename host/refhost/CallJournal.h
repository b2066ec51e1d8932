// The record of every call the plug-in made on host objects, one entry a call.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace refhost {

// A session of a hundred thousand clips journals millions of calls, and the host's memory counts
// as much as the plug-in's in what an editor holds: an entry keeps the object's path by pointer
// (it lives as long as the run) and the rest in large blocks: the operation as the number of its
// name (the few names live as long as the run too), then the length and bytes of its text, the
// numbers as variable-length integers, so an entry costs two pointers and little more than its text.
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
    const char* record;       // in a block: operation number + 1 (0 for none), text length, text
  };
  const char* Keep(std::size_t operation, std::string_view text);
  std::size_t OperationNumber(const char* operation);

  static constexpr std::size_t kBlockBytes = std::size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_free = nullptr;  // the unused end of the current block
  std::size_t m_left = 0;
  std::deque<Entry> m_entries;
  std::vector<const char*> m_operations;
  std::unordered_map<const char*, std::size_t> m_operationNumbers;
};

}  // namespace refhost
