/*
 * Converts between UTF-8 and UTF-16 one code point at a time and formats texts and numbers for
 * output. Each direction decodes a code point, replaces it with U+FFFD if it is ill-formed, and
 * passes it to the append helper of the other encoding. Those helpers check nothing, so callers
 * must hand them valid code points.
 */
#include "refhost/HostText.h"

#include <cstdio>

namespace refhost {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 leaves 0xF600 here, which splits into the pair D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// One code point from UTF-8 at `i`; advances `i`. Overlong forms, surrogates and values beyond
// U+10FFFF are refused.
char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  // A stray continuation byte or a sequence cut off by the end of the text uses up one byte only,
  // so a final E2 82 gives two replacements. The bound check also keeps the loop below inside the
  // text.
  if (extra < 0 || b > 0xF4 || i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  // Keeps the payload bits of the lead byte: five, four or three for one, two or three following
  // bytes.
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char t = byte(i + k);
    if ((t & 0xC0) != 0x80) {
      // Stops at the byte that broke the sequence so that it is decoded afresh: E2 41 gives U+FFFD
      // and then "A".
      i += k;
      return kReplacement;
    }
    c = (c << 6) | (t & 0x3F);
  }
  i += extra + 1;
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // The sequence is already consumed, so an overlong C0 80 gives one replacement, not two.
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  return c;
}

}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no UTF-8 byte yields more than one UTF-16 unit.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) AppendUtf16(out, DecodeUtf8(utf8, i));
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
      // extra step of i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string ToUtf8(const char16_t* utf16) { return utf16 ? ToUtf8(std::u16string_view(utf16)) : std::string(); }

std::string QuoteForJournal(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string QuoteForJournal(const char16_t* text) { return text ? QuoteForJournal(ToUtf8(text)) : "null"; }

std::string NumberText(double value) {
  char buf[32];
  // Nine significant digits are enough to tell any two float values apart.
  std::snprintf(buf, sizeof buf, "%.9g", value);
  return buf;
}

}  // namespace refhost
