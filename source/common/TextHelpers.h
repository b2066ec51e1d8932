// Text helpers: formatting, cutting, and UTF-8 / UTF-16 conversion.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Log.h"  // OMF_PRINTF_LIKE

namespace vesp {
class String;
}

// Result codes of the UTF transforms.
enum ConversionResult : int {
  kConversionOk = 0,
  kSourceExhausted = 1,  // the source ends inside a character
  kTargetExhausted = 2,  // no room for the next character
  kSourceIllegal = 3,    // an ill-formed UTF-8 sequence
};

// Replaces the string's content with the formatted text (no length limit).
void FormatString(std::string& out, const char* format, ...) OMF_PRINTF_LIKE(2, 3);
void FormatStringV(std::string& out, const char* format, va_list args);

// How many bytes of `text` (of `length` bytes) to keep so that at most `limit` remain and no UTF-8
// character is split. Text that is not UTF-8 (8-bit names from old files) is cut at `limit`.
std::size_t Utf8PrefixLength(const char* text, std::size_t length, std::size_t limit);

// The source's text before the first character that belongs to `set`; the whole text when none occurs.
std::string TruncateAtAnyOf(const std::string& source, const char* set);

// The text from `position` to the end; a position beyond the length throws std::out_of_range.
std::string SubstringFrom(const std::string& source, int position);

// Plug-in text on its way to the host: well-formed UTF-8 is decoded as UTF-8; any other byte is
// taken as Windows-1252.
std::u16string ToWideString(const char* text);

// UTF-8 of a host text in a shared static buffer of 1024 bytes, cut at a whole character; valid
// until the next call of either function. For display text: a path uses Utf16ToUtf8String.
const char* WStringToUtf8(const std::u16string& w);
// Takes the text of a held host string, converts it as WStringToUtf8 does, and gives up the held
// reference (also when the text is empty).
const char* HostStringToUtf8(vesp::String* heldString);

// The standard transforms in lenient mode; both advance the positions and do not terminate.
int Utf16ToUtf8(const char16_t** source, const char16_t* sourceEnd, char** target, char* targetEnd);
int Utf8ToUtf16(const char** source, const char* sourceEnd, char16_t** target, char16_t* targetEnd);
bool Utf8SequenceIsLegal(const unsigned char* sequence, int length);

// Whole-text conversions without a size limit. `result` (optional) receives the transform's code:
// anything but kConversionOk means the text was not converted completely.
std::string Utf16ToUtf8String(std::u16string_view text, int* result = nullptr);
std::u16string Utf8ToUtf16String(std::string_view text, int* result = nullptr);
// Strict form for paths: false when the text is not well-formed UTF-16 (an unpaired surrogate).
bool Utf16ToUtf8Path(std::u16string_view text, std::string* out);
