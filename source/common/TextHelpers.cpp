/*
 * Formats and cuts strings and converts between UTF-8 and UTF-16. The two pointer-based transforms
 * do the conversion work: they stop at the first character they cannot finish and leave both
 * positions before it, so callers can keep the converted prefix. The string, path and host helpers
 * wrap them and differ in buffer size and in how strictly they treat bad input.
 */
#include "common/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "vesp/Basics.h"

namespace {

// Indexed by a sequence's first byte: how many bytes follow it. Continuation bytes also give 0, so
// a legality check has to follow the lookup.
const unsigned char kTrailingBytes[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Indexed by the number of trailing bytes; removes the marker bits that adding whole bytes leaves
// in the sum. For C3 A9 the sum is (0xC3 << 6) + 0xA9 = 0x3169, and less 0x3080 it is 0xE9.
const std::uint32_t kOffsetsFromUtf8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};

const std::uint8_t kFirstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Windows-1252 code points of the bytes 0x80-0x9F (the rest of the 8-bit range is Latin-1).
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char g_hostTextBuffer[1024];

const char* ConvertToStaticBuffer(const char16_t* text, std::size_t length) {
  std::memset(g_hostTextBuffer, 0, sizeof g_hostTextBuffer);
  const char16_t* source = text;
  char* target = g_hostTextBuffer;
  // One byte is kept back for the terminator. The result code is ignored: text is dropped from the
  // first character that finds no room.
  Utf16ToUtf8(&source, text + length, &target, g_hostTextBuffer + sizeof g_hostTextBuffer - 1);
  *target = '\0';
  return g_hostTextBuffer;
}

}  // namespace

void FormatStringV(std::string& out, const char* format, va_list args) {
  char buffer[512];
  // The first pass works on a copy because args may be needed again for the second. The string is
  // assigned only after formatting, so an argument may point into its old text.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) {
    out.clear();
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.assign(buffer, static_cast<std::size_t>(n));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  out.assign(big.data(), static_cast<std::size_t>(n));
}

void FormatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStringV(out, format, args);
  va_end(args);
}

std::size_t Utf8PrefixLength(const char* text, std::size_t length, std::size_t limit) {
  if (length <= limit) return length;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  // The byte at limit is the first one dropped; when it is no continuation byte, the cut splits
  // nothing.
  if (!continuation(bytes[limit])) return limit;
  std::size_t lead = limit;
  while (lead > 0 && limit - lead < 3 && continuation(bytes[lead])) --lead;
  const std::size_t sequence = kTrailingBytes[bytes[lead]] + 1u;
  const bool isLead = bytes[lead] >= 0xC2 && bytes[lead] <= 0xF4;
  // With 61 C3 A9 and limit 2, the lead is at 1 and its two bytes reach 3, so 1 is returned.
  // Without a plausible lead the bytes are not treated as UTF-8 and the cut stays at limit.
  return isLead && lead + sequence > limit ? lead : limit;
}

std::string TruncateAtAnyOf(const std::string& source, const char* set) {
  std::string::size_type cut = source.find_first_of(set);
  return cut == std::string::npos ? source : source.substr(0, cut);
}

std::string SubstringFrom(const std::string& source, int position) {
  if (position < 0 || static_cast<std::size_t>(position) > source.size())
    throw std::out_of_range("invalid string position");
  return source.substr(static_cast<std::size_t>(position));
}

bool Utf8SequenceIsLegal(const unsigned char* source, int length) {
  unsigned char a;
  // The checks run backwards from the last byte through the fallthroughs, so at case 2 the
  // variable holds the second byte. The caller must have made sure that `length` bytes are
  // readable.
  const unsigned char* p = source + length;
  switch (length) {
    default:
      return false;
    case 4:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 3:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      [[fallthrough]];
    case 2:
      if ((a = *--p) < 0x80 || a > 0xBF) return false;
      // Some leads narrow the second byte: E0 and F0 bar overlong forms, ED bars surrogates, and
      // F4 bars values above 0x10FFFF.
      switch (*source) {
        case 0xE0: if (a < 0xA0) return false; break;
        case 0xED: if (a > 0x9F) return false; break;
        case 0xF0: if (a < 0x90) return false; break;
        case 0xF4: if (a > 0x8F) return false; break;
        default: break;
      }
      [[fallthrough]];
    case 1:
      if (*source >= 0x80 && *source < 0xC2) return false;
  }
  return *source <= 0xF4;
}

int Utf8ToUtf16(const char** sourceStart, const char* sourceEnd, char16_t** targetStart, char16_t* targetEnd) {
  int result = kConversionOk;
  const unsigned char* source = reinterpret_cast<const unsigned char*>(*sourceStart);
  const unsigned char* end = reinterpret_cast<const unsigned char*>(sourceEnd);
  char16_t* target = *targetStart;
  while (source < end) {
    std::uint32_t ch = 0;
    int extra = kTrailingBytes[*source];
    // Must come before the legality check, which would otherwise read past the end.
    if (extra >= end - source) {
      result = kSourceExhausted;
      break;
    }
    if (!Utf8SequenceIsLegal(source, extra + 1)) {
      result = kSourceIllegal;
      break;
    }
    for (int i = 0; i < extra; ++i) {
      ch += *source++;
      ch <<= 6;
    }
    ch += *source++;
    ch -= kOffsetsFromUtf8[extra];
    if (target >= targetEnd) {
      // The character has been consumed by now, so source steps back to its first byte and a later
      // call can resume there.
      source -= extra + 1;
      result = kTargetExhausted;
      break;
    }
    if (ch <= 0xFFFF) {
      *target++ = (ch >= 0xD800 && ch <= 0xDFFF) ? char16_t(0xFFFD) : static_cast<char16_t>(ch);
    } else if (ch > 0x10FFFF) {
      *target++ = 0xFFFD;
    } else {
      if (target + 1 >= targetEnd) {
        source -= extra + 1;
        result = kTargetExhausted;
        break;
      }
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      ch -= 0x10000;
      *target++ = static_cast<char16_t>((ch >> 10) + 0xD800);
      *target++ = static_cast<char16_t>((ch & 0x3FF) + 0xDC00);
    }
  }
  *sourceStart = reinterpret_cast<const char*>(source);
  *targetStart = target;
  return result;
}

int Utf16ToUtf8(const char16_t** sourceStart, const char16_t* sourceEnd, char** targetStart, char* targetEnd) {
  int result = kConversionOk;
  const char16_t* source = *sourceStart;
  unsigned char* target = reinterpret_cast<unsigned char*>(*targetStart);
  unsigned char* end = reinterpret_cast<unsigned char*>(targetEnd);
  while (source < sourceEnd) {
    const char16_t* start = source;
    std::uint32_t ch = *source++;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      // A high surrogate at the very end may be half of a pair, so it is left unread. One followed
      // by anything but a low surrogate is kept and encoded alone as three bytes.
      if (source < sourceEnd) {
        std::uint32_t ch2 = *source;
        if (ch2 >= 0xDC00 && ch2 <= 0xDFFF) {
          ch = ((ch - 0xD800) << 10) + (ch2 - 0xDC00) + 0x10000;
          ++source;
        }
      } else {
        --source;
        result = kSourceExhausted;
        break;
      }
    }
    int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    if (end - target < bytes) {
      source = start;
      result = kTargetExhausted;
      break;
    }
    // Bytes are written from last to first, six bits at a time: 0xE9 gives A9, then 3 | 0xC0 = C3.
    target += bytes;
    unsigned char* p = target;
    switch (bytes) {
      case 4: *--p = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
      case 3: *--p = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
      case 2: *--p = static_cast<unsigned char>((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
      case 1: *--p = static_cast<unsigned char>(ch | kFirstByteMark[bytes]);
    }
  }
  *sourceStart = source;
  *targetStart = reinterpret_cast<char*>(target);
  return result;
}

std::string Utf16ToUtf8String(std::u16string_view text, int* result) {
  // Three bytes per unit are enough, since a surrogate pair is two units and takes four bytes;
  // only a trailing high surrogate leaves the conversion incomplete.
  std::string out(text.size() * 3, '\0');
  const char16_t* source = text.data();
  char* target = out.data();
  int r = Utf16ToUtf8(&source, text.data() + text.size(), &target, out.data() + out.size());
  out.resize(static_cast<std::size_t>(target - out.data()));
  if (result) *result = r;
  return out;
}

std::u16string Utf8ToUtf16String(std::string_view text, int* result) {
  // One unit per byte suffices: even a four-byte sequence makes just two units.
  std::u16string out(text.size(), u'\0');
  const char* source = text.data();
  char16_t* target = out.data();
  int r = Utf8ToUtf16(&source, text.data() + text.size(), &target, out.data() + out.size());
  out.resize(static_cast<std::size_t>(target - out.data()));
  if (result) *result = r;
  return out;
}

bool Utf16ToUtf8Path(std::u16string_view text, std::string* out) {
  // Pairing is checked first because Utf16ToUtf8 encodes an unpaired surrogate inside the text
  // without an error. On failure here *out is left unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  int result = kConversionOk;
  *out = Utf16ToUtf8String(text, &result);
  return result == kConversionOk;
}

std::u16string ToWideString(const char* text) {
  std::u16string out;
  if (!text) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t length = std::strlen(text);
  const unsigned char* end = p + length;
  out.reserve(length);
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    int extra = kTrailingBytes[b];
    // A stray continuation byte has extra 0 and goes to the single-byte case below. So does E9 at
    // the end of the text, which becomes U+00E9.
    if (extra > 0 && extra < end - p && Utf8SequenceIsLegal(p, extra + 1)) {
      const char* source = reinterpret_cast<const char*>(p);
      char16_t units[2];
      char16_t* target = units;
      Utf8ToUtf16(&source, source + extra + 1, &target, units + 2);
      out.append(units, target);
      p += extra + 1;
      continue;
    }
    out.push_back(b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    // Just one byte is consumed, so the next may still begin a well-formed sequence.
    ++p;
  }
  return out;
}

const char* WStringToUtf8(const std::u16string& w) { return ConvertToStaticBuffer(w.data(), w.size()); }

const char* HostStringToUtf8(vesp::String* heldString) {
  std::u16string text;
  if (heldString) {
    const char16_t* p = heldString->GetText();
    if (p) text = p;
  }
  // A null string or null text gives an empty result. The characters were copied before Release,
  // so the result does not depend on how long the host string lives.
  const char* result = ConvertToStaticBuffer(text.data(), text.size());
  if (heldString) heldString->Release();
  return result;
}
