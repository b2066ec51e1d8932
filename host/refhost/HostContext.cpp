/*
 * Keeps the reference counts of host objects, writes their calls to the journal and answers
 * progress reports from a script. AddRef and Release end in CountUp and CountDown, which only
 * change numbers and free nothing. A surplus Release is queued in the context until the next
 * TakeAudit, which empties that queue but leaves the counts alone, so an unreleased reference
 * shows up again in each later audit.
 */
#include "refhost/HostContext.h"

#include "refhost/HostText.h"

namespace refhost {

std::int32_t Tracked::CountUp() { return ++m_count; }

std::int32_t Tracked::CountDown() {
  // The last count is the host's own reference and is never given up. From 2, one Release gives 1;
  // another is recorded and still answers 1.
  if (m_count <= 1) {
    m_context.NoteOverRelease(*this);
    return m_count;
  }
  return --m_count;
}

void Tracked::Note(const char* operation, const std::string& arguments, const std::string& answer) const {
  std::string rest = "(" + arguments + ")";
  if (!answer.empty()) rest += " -> " + answer;
  m_context.Journal(m_path, operation, rest);
}

std::uint8_t Tracked::NoteProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                                   const char16_t* text) const {
  // This runs before the journal entry is written, so a progress observer does not yet find its
  // own report in the journal.
  std::uint8_t answer = m_context.Progress(percent, total, messageNumber, text);
  Note("ReportProgress",
       std::to_string(percent) + ", " + std::to_string(total) + ", " + std::to_string(messageNumber) + ", " +
           QuoteForJournal(text),
       std::to_string(answer));
  return answer;
}

std::uint8_t ProgressScript::AnswerFor(std::int32_t call) const {
  // A list of answers overrides stopFromCall entirely. With answers {1, 0}, call 2 gets 0 and call
  // 3, past the end, gets 1.
  if (answers) {
    if (call >= 1 && static_cast<std::size_t>(call) <= answers->size())
      return static_cast<std::uint8_t>((*answers)[static_cast<std::size_t>(call) - 1]);
    return 1;
  }
  if (stopFromCall && call >= *stopFromCall) return 0;
  return 1;
}

Audit HostContext::TakeAudit(std::uint32_t selector, const Tracked* expectedHold) {
  Audit audit;
  audit.selector = selector;
  for (const auto& object : m_objects) {
    std::int32_t extra = object->count() - 1;
    if (extra == 0) continue;
    CountEntry entry{object->path(), extra};
    // Exactly one extra reference is accepted. If the expected object has count 3, its whole
    // surplus of 2 goes to leaked.
    if (object.get() == expectedHold && extra == 1)
      audit.held.push_back(entry);
    else
      audit.leaked.push_back(entry);
  }
  // An object released too often twice gives two entries of -1, not one of -2.
  for (std::string& path : m_overReleases) audit.overReleased.push_back({std::move(path), -1});
  m_overReleases.clear();
  return audit;
}

void HostContext::NoteOverRelease(const Tracked& object) {
  m_overReleases.push_back(object.path());
  Journal(object.path() + ".Release() -> over-release");
}

std::ptrdiff_t HostContext::FindInJournal(const std::string& text, std::size_t from) const {
  for (std::size_t i = from; i < m_journal.size(); ++i)
    if (m_journal[i].find(text) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

std::uint8_t HostContext::Progress(std::uint32_t percent, std::uint32_t total, std::int32_t number,
                                   const char16_t* text) {
  ProgressRecord record;
  record.percent = percent;
  record.total = total;
  record.messageNumber = number;
  if (text) record.text = ToUtf8(text);
  // The report is not stored yet, so the size plus one is its ordinal: the first report asks for
  // call 1. Storing it earlier would shift the script by one.
  record.answer = m_progressScript.AnswerFor(static_cast<std::int32_t>(m_progress.size()) + 1);
  m_progress.push_back(record);
  if (m_observer) m_observer(record);
  return record.answer;
}

}  // namespace refhost
