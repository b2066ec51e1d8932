// What every host object of one reference-host run shares: the objects themselves, their
// reference counts and audit, the call journal, and the records of messages and progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "refhost/CallJournal.h"
#include "vesp/Object.h"

namespace refhost {

class HostContext;

// The host's side of an object's life: it starts with the host's own reference (count 1) and
// lives as long as the run, so that a Release too many is recorded instead of freeing memory the
// plug-in may still touch.
class Tracked {
 public:
  Tracked(HostContext& context, std::string path) : m_context(context), m_path(std::move(path)) {}
  virtual ~Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  const std::string& path() const { return m_path; }
  std::int32_t count() const { return m_count; }
  HostContext& context() const { return m_context; }

 protected:
  std::int32_t CountUp();
  std::int32_t CountDown();
  // Appends "path.operation(arguments)" and, when given, " -> answer" to the journal.
  void Note(const char* operation, const std::string& arguments = {}, const std::string& answer = {}) const;
  // A session's ReportProgress: recorded, journalled and answered from the progress script.
  std::uint8_t NoteProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                            const char16_t* text) const;

 private:
  HostContext& m_context;
  std::string m_path;
  std::int32_t m_count = 1;
};

// A host object of interface I, counted as above.
template <class I>
class HostObject : public I, public Tracked {
 public:
  HostObject(HostContext& context, std::string path) : Tracked(context, std::move(path)) {}
  std::int32_t AddRef() override { return CountUp(); }
  std::int32_t Release() override { return CountDown(); }
};

struct CountEntry {
  std::string object;
  std::int32_t extra = 0;  // references above the host's own (negative never: see overReleased)
  bool operator==(const CountEntry&) const = default;
};

// The state of every count after one entry call.
struct Audit {
  std::uint32_t selector = 0;
  std::vector<CountEntry> held;          // the one expected difference: the message list after selector 5
  std::vector<CountEntry> leaked;        // any other object above its base count
  std::vector<CountEntry> overReleased;  // Release calls below the base count during this call
  bool Clean() const { return leaked.empty() && overReleased.empty(); }
};

struct MessageRecord {
  std::string op;  // "AddError", "AddWarning" or "AddWarningText"
  std::int32_t number = 0;
  std::optional<std::string> text;
  bool operator==(const MessageRecord&) const = default;
};

// How ReportProgress answers. Calls count from 1.
struct ProgressScript {
  std::optional<std::int32_t> stopFromCall;           // 0 from that call on, 1 before
  std::optional<std::vector<std::int32_t>> answers;   // one answer per call, then 1
  std::uint8_t AnswerFor(std::int32_t call) const;
};

struct ProgressRecord {
  std::uint32_t percent = 0;
  std::uint32_t total = 0;
  std::int32_t messageNumber = 0;
  std::optional<std::string> text;
  std::uint8_t answer = 1;
};

class HostContext {
 public:
  HostContext() = default;
  HostContext(const HostContext&) = delete;
  HostContext& operator=(const HostContext&) = delete;

  // Makes a host object owned by this run: T's constructor takes (HostContext&, path, args...).
  template <class T, class... Args>
  T* Make(std::string path, Args&&... args) {
    auto object = std::make_unique<T>(*this, std::move(path), std::forward<Args>(args)...);
    T* raw = object.get();
    m_objects.push_back(std::move(object));
    return raw;
  }

  // Compares every count with its base. `expectedHold` (may be null) is allowed one extra reference.
  Audit TakeAudit(std::uint32_t selector, const Tracked* expectedHold);
  void NoteOverRelease(const Tracked& object);

  void Journal(std::string_view entry) { m_journal.Add(entry); }
  void Journal(const std::string& path, const char* operation, std::string_view rest) {
    m_journal.Add(path, operation, rest);
  }
  const CallJournal& journal() const { return m_journal; }
  // Position of the first journal entry containing `text` at or after `from`; -1 when none.
  std::ptrdiff_t FindInJournal(const std::string& text, std::size_t from = 0) const;

  std::vector<MessageRecord>& messages() { return m_messages; }
  const std::vector<MessageRecord>& messages() const { return m_messages; }

  ProgressScript& progressScript() { return m_progressScript; }
  // Records one report and gives the scripted answer.
  std::uint8_t Progress(std::uint32_t percent, std::uint32_t total, std::int32_t number, const char16_t* text);
  const std::vector<ProgressRecord>& progress() const { return m_progress; }
  // Called with every report as it arrives (a display of the command-line host).
  void SetProgressObserver(std::function<void(const ProgressRecord&)> observer) { m_observer = std::move(observer); }

  std::size_t ObjectCount() const { return m_objects.size(); }

 private:
  std::vector<std::unique_ptr<Tracked>> m_objects;
  std::vector<std::string> m_overReleases;
  CallJournal m_journal;
  std::vector<MessageRecord> m_messages;
  ProgressScript m_progressScript;
  std::vector<ProgressRecord> m_progress;
  std::function<void(const ProgressRecord&)> m_observer;
};

}  // namespace refhost
