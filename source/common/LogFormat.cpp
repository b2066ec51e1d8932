/*
 * Formats a line in two passes: the first checks that every conversion in the format is of a
 * simple kind, the second consumes the arguments and builds the text. One conversion parser serves
 * both passes, so they agree on where each conversion ends. If the check fails, vsnprintf gets the
 * untouched arguments and does the whole line.
 */
#include "common/LogFormat.h"

#include <cstdio>
#include <cstring>

namespace {

enum class Length { kInt, kLong, kLongLong };

// The conversion at `p` (after its '%'): the length it spans, 0 when this formatter leaves it
// to the library.
std::size_t PlainConversion(const char* p, Length* length, char* kind) {
  std::size_t n = 0;
  *length = Length::kInt;
  if (p[0] == 'l') {
    *length = p[1] == 'l' ? Length::kLongLong : Length::kLong;
    n = p[1] == 'l' ? 2 : 1;
  }
  const char c = p[n];
  const bool number = c == 'd' || c == 'u' || c == 'x';
  // For "lld" n is 2 and the result 3; "ls", "5d" and a lone '%' at the end give 0 and leave *kind
  // unset.
  if (number || (n == 0 && (c == 's' || c == 'c' || c == '%'))) {
    *kind = c;
    return n + 1;
  }
  return 0;
}

bool AllPlain(const char* format) {
  Length length;
  char kind;
  for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%')) {
    const std::size_t n = PlainConversion(p + 1, &length, &kind);
    if (n == 0) return false;
    // Skipping the whole conversion keeps the second '%' of "%%" from being read as the start of
    // another.
    p += 1 + n;
  }
  return true;
}

class Output {
 public:
  Output(char* out, std::size_t size) : m_out(out), m_size(size) {}
  void Put(const char* text, std::size_t length) {
    if (m_used + 1 < m_size) {
      const std::size_t room = m_size - 1 - m_used;
      std::memcpy(m_out + m_used, text, length < room ? length : room);
    }
    // Text that did not fit is counted too: with size 8, two Puts of 5 store 5 and 2 characters,
    // and Finish returns 10 with the terminator at index 7.
    m_used += length;
  }
  int Finish() {
    if (m_size > 0) m_out[m_used < m_size ? m_used : m_size - 1] = '\0';
    return static_cast<int>(m_used);
  }

 private:
  char* m_out;
  std::size_t m_size;
  std::size_t m_used = 0;
};

void PutNumber(Output& out, unsigned long long magnitude, bool negative, unsigned base) {
  // Digits are filled from the end; a 64-bit value needs at most 20 decimal digits and a sign.
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = "0123456789abcdef"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  out.Put(p, static_cast<std::size_t>(end - p));
}

void PutSigned(Output& out, long long v) {
  // Negating as unsigned avoids overflow for the smallest long long, whose magnitude of 2^63 has
  // no signed form.
  const unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  PutNumber(out, magnitude, v < 0, 10);
}

}  // namespace

int FormatLogLine(char* out, std::size_t size, const char* format, va_list args) {
  if (!AllPlain(format)) return std::vsnprintf(out, size, format, args);
  Output text(out, size);
  const char* p = format;
  while (const char* percent = std::strchr(p, '%')) {
    text.Put(p, static_cast<std::size_t>(percent - p));
    Length length;
    char kind;
    p = percent + 1 + PlainConversion(percent + 1, &length, &kind);
    switch (kind) {
      case '%':
        text.Put("%", 1);
        break;
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        text.Put(&c, 1);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";  // as the C library writes it
        text.Put(s, std::strlen(s));
        break;
      }
      case 'd':
        // The type given to va_arg must match what the caller passed, or this and later arguments
        // are misread.
        if (length == Length::kInt) PutSigned(text, va_arg(args, int));
        else if (length == Length::kLong) PutSigned(text, va_arg(args, long));
        else PutSigned(text, va_arg(args, long long));
        break;
      default: {
        const unsigned base = kind == 'x' ? 16 : 10;
        if (length == Length::kInt) PutNumber(text, va_arg(args, unsigned), false, base);
        else if (length == Length::kLong) PutNumber(text, va_arg(args, unsigned long), false, base);
        else PutNumber(text, va_arg(args, unsigned long long), false, base);
      }
    }
  }
  text.Put(p, std::strlen(p));
  return text.Finish();
}
