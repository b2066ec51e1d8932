// Text of the reference host: its documents are UTF-8, the plug-in's texts are UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace refhost {

// Ill-formed input becomes U+FFFD, so a recorded text always shows that something was wrong.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(const char16_t* utf16);  // null gives ""

// A text as it appears in the journal: quoted with JSON escapes, or null.
std::string QuoteForJournal(const char16_t* text);
std::string QuoteForJournal(std::string_view utf8);
std::string NumberText(double value);

}  // namespace refhost
