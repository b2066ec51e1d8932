// The formatting of log lines. Nearly every line the conversions write is text and whole
// numbers; the C library's formatter costs most of a line's time in setting itself up, so those
// lines are formatted here and every other one by the library.
#pragma once

#include <cstdarg>
#include <cstddef>

// As vsnprintf: writes at most `size` - 1 characters and a terminator, returns the length of
// the whole text. Conversions without flags, width or precision of %s, %c, %d, %u and %x (with
// l or ll) and %% are done here; a format with any other goes to vsnprintf unchanged.
int FormatLogLine(char* out, std::size_t size, const char* format, va_list args);
