// Host objects shared by both directions: strings, the message list, the registrar and the
// session-open request.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "refhost/HostContext.h"
#include "vesp/Basics.h"

namespace refhost {

// Owns its UTF-16 text and never changes it, so the pointer from GetText stays good for as long as
// the object lives.
class StringObject : public HostObject<vesp::String> {
 public:
  StringObject(HostContext& context, std::string path, std::u16string text)
      : HostObject(context, std::move(path)), m_text(std::move(text)) {}
  // Counts UTF-16 code units without the terminator; a character outside the basic plane counts as
  // 2.
  std::int32_t GetLength() override { return static_cast<std::int32_t>(m_text.size()); }
  const char16_t* GetText() override { return m_text.c_str(); }

 private:
  std::u16string m_text;
};

// A fresh string per getter call, as a host that builds its answers on demand would give.
StringObject* MakeString(HostContext& context, const std::string& path, const std::optional<std::string>& utf8);

// Holds no messages itself: they go to the context, so lists made on the same context add to one
// sequence, in call order.
class MessageListObject : public HostObject<vesp::MessageList> {
 public:
  using HostObject::HostObject;
  void AddError(std::int32_t number) override;
  void AddWarning(std::int32_t number) override;
  void AddWarningText(const char16_t* text) override;
};

// Equality compares the name and the extensions in order, so the same extensions listed
// differently do not match.
struct FileTypeRecord {
  std::string name;
  std::vector<std::string> extensions;
  bool operator==(const FileTypeRecord&) const = default;
};

// What a registrar has been told. The guid and display name stay unset until SetIdentity is
// called, which tells "never called" from "called with a null guid", stored as "". A second
// SetIdentity replaces both, whereas options and file types accumulate.
struct RegistrarRecord {
  std::vector<std::pair<std::int32_t, std::int32_t>> options;
  std::optional<std::string> guid;
  std::optional<std::string> displayName;
  std::vector<FileTypeRecord> fileTypesA;
  std::vector<FileTypeRecord> fileTypesB;
};

class RegistrarObject : public HostObject<vesp::Registrar> {
 public:
  using HostObject::HostObject;
  std::int32_t SetOption(std::int32_t option, std::int32_t value) override;
  std::int32_t SetIdentity(const char* guid, const char16_t* displayName) override;
  std::int32_t AddFileTypeA(const char16_t* typeName, const char16_t* const* extensions, std::int32_t count) override;
  std::int32_t AddFileTypeB(const char16_t* typeName, const char16_t* const* extensions, std::int32_t count) override;
  // Refers to the live record, so later calls on the registrar show through it.
  const RegistrarRecord& record() const { return m_record; }

 private:
  // Converts and journals one file type but does not store it; the caller appends the result to
  // the A or B list.
  FileTypeRecord Take(const char* operation, const char16_t* typeName, const char16_t* const* extensions,
                      std::int32_t count);
  RegistrarRecord m_record;
};

// Hands out the session's path and counts how often GetPath is called. Reading it through
// filePath() leaves both the count and the journal untouched.
class SessionOpenRequestObject : public HostObject<vesp::SessionOpenRequest> {
 public:
  SessionOpenRequestObject(HostContext& context, std::string path, std::string filePath)
      : HostObject(context, std::move(path)), m_filePath(std::move(filePath)) {}
  vesp::String* GetPath() override;
  const std::string& filePath() const { return m_filePath; }
  int timesAsked() const { return m_timesAsked; }

 private:
  std::string m_filePath;
  int m_timesAsked = 0;
};

}  // namespace refhost
