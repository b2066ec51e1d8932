/*
 * Host-side objects that write each call they receive to the journal through Note and then keep
 * its arguments in structured form. Messages go to the list held by the context, while
 * registrations build up in the registrar's own record. Incoming UTF-16 text is stored as UTF-8,
 * and MakeString converts the other way for text handed out. The registrar's setters return 0, the
 * same result they journal.
 */
#include "refhost/BasicObjects.h"

#include "refhost/HostText.h"

namespace refhost {

// An absent value gives a null pointer, while a present but empty one still gives a string object
// of length 0.
StringObject* MakeString(HostContext& context, const std::string& path, const std::optional<std::string>& utf8) {
  if (!utf8) return nullptr;
  return context.Make<StringObject>(path, ToUtf16(*utf8));
}

void MessageListObject::AddError(std::int32_t number) {
  Note("AddError", std::to_string(number));
  context().messages().push_back({"AddError", number, std::nullopt});
}

void MessageListObject::AddWarning(std::int32_t number) {
  Note("AddWarning", std::to_string(number));
  context().messages().push_back({"AddWarning", number, std::nullopt});
}

void MessageListObject::AddWarningText(const char16_t* text) {
  Note("AddWarningText", QuoteForJournal(text));
  // A text warning has no number, so its entry holds 0 and the text goes in the third field, which
  // the numbered messages leave empty.
  context().messages().push_back({"AddWarningText", 0, ToUtf8(text)});
}

std::int32_t RegistrarObject::SetOption(std::int32_t option, std::int32_t value) {
  Note("SetOption", std::to_string(option) + ", " + std::to_string(value), "0");
  // Options are appended, not replaced, so setting one twice keeps both pairs in call order.
  m_record.options.emplace_back(option, value);
  return 0;
}

std::int32_t RegistrarObject::SetIdentity(const char* guid, const char16_t* displayName) {
  // A null guid is journaled as a bare null but recorded as "", so the journal alone tells it from
  // an empty one.
  std::string narrow = guid ? guid : "";
  Note("SetIdentity", (guid ? QuoteForJournal(narrow) : std::string("null")) + ", " + QuoteForJournal(displayName),
       "0");
  m_record.guid = narrow;
  m_record.displayName = ToUtf8(displayName);
  return 0;
}

FileTypeRecord RegistrarObject::Take(const char* operation, const char16_t* typeName,
                                     const char16_t* const* extensions, std::int32_t count) {
  FileTypeRecord type{ToUtf8(typeName), {}};
  std::string list;
  // A null array or a count of zero or less gives an empty list.
  for (std::int32_t i = 0; extensions && i < count; ++i) {
    type.extensions.push_back(ToUtf8(extensions[i]));
    list += (i ? ", " : "") + QuoteForJournal(extensions[i]);
  }
  // The count is journaled as it was passed: a null array with count 3 shows as [], 3.
  Note(operation, QuoteForJournal(typeName) + ", [" + list + "], " + std::to_string(count), "0");
  return type;
}

std::int32_t RegistrarObject::AddFileTypeA(const char16_t* typeName, const char16_t* const* extensions,
                                           std::int32_t count) {
  m_record.fileTypesA.push_back(Take("AddFileTypeA", typeName, extensions, count));
  return 0;
}

std::int32_t RegistrarObject::AddFileTypeB(const char16_t* typeName, const char16_t* const* extensions,
                                           std::int32_t count) {
  m_record.fileTypesB.push_back(Take("AddFileTypeB", typeName, extensions, count));
  return 0;
}

// Each call is counted and makes a new string object, whose path is this object's own with ".path"
// appended.
vesp::String* SessionOpenRequestObject::GetPath() {
  ++m_timesAsked;
  Note("GetPath", {}, QuoteForJournal(m_filePath));
  return MakeString(context(), path() + ".path", m_filePath);
}

}  // namespace refhost
