#include "plugin/HostStrings.h"

#include "common/TextHelpers.h"

std::string HostDisplayText(vesp::String* borrowed) {
  if (!borrowed) return std::string();
  return HostStringToUtf8(vesp::Ref<vesp::String>::Retain(borrowed).Detach());
}

std::string HostPathText(vesp::String* borrowed) {
  if (!borrowed) return std::string();
  vesp::Ref<vesp::String> held = vesp::Ref<vesp::String>::Retain(borrowed);
  const char16_t* text = held->GetText();
  // An unpaired surrogate keeps its own 3-byte form, which the file helpers refuse to use.
  return text ? Utf16ToUtf8String(text) : std::string();
}
