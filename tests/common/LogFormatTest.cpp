/*
 * Holds FormatLogLine to std::vsnprintf: the same format and arguments go through both, and the
 * returned length and the whole buffer must agree. Ours and Library wrap the two formatters in the
 * same way, and the macro compares them at six buffer sizes, so the tests need no expected text of
 * their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "common/LogFormat.h"

namespace {

// `text` is the whole buffer with its terminator and the untouched '#' filler, so a stray byte
// written after the line also shows up as a difference.
struct Formatted {
  int length;
  std::string text;
};

// The line as each formatter gives it into a buffer of `size` bytes (its last byte checked too).
Formatted Ours(std::size_t size, const char* format, ...) {
  std::vector<char> out(size + 1, '#');
  va_list args;
  va_start(args, format);
  // Size 0 goes with a null buffer, the standard way to ask vsnprintf for the length alone.
  const int n = FormatLogLine(size ? out.data() : nullptr, size, format, args);
  va_end(args);
  return {n, std::string(out.data(), out.size())};
}

Formatted Library(std::size_t size, const char* format, ...) {
  std::vector<char> out(size + 1, '#');
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(size ? out.data() : nullptr, size, format, args);
  va_end(args);
  return {n, std::string(out.data(), out.size())};
}

// The arguments are expanded twice, once per formatter, so they must have no side effects. At size
// 5 the 23 characters of "Converting Audio Media " leave four characters and a terminator in the
// buffer, while the returned length is still 23.
#define EXPECT_AS_LIBRARY(...)                                                     \
  for (std::size_t size : {0, 1, 2, 5, 17, 4096}) {                                \
    const Formatted ours = Ours(size, __VA_ARGS__), library = Library(size, __VA_ARGS__); \
    EXPECT_EQ(ours.length, library.length) << #__VA_ARGS__ << " size " << size;   \
    EXPECT_EQ(ours.text, library.text) << #__VA_ARGS__ << " size " << size;       \
  }

TEST(LogFormat, WritesWhatTheLibraryWrites) {
  const char* none = nullptr;
  EXPECT_AS_LIBRARY("%s", "Converting Audio Media ");
  EXPECT_AS_LIBRARY("no conversion at all\n\n");
  EXPECT_AS_LIBRARY("");
  EXPECT_AS_LIBRARY("%d %d %d %d", 0, -1, INT_MIN, INT_MAX);
  EXPECT_AS_LIBRARY("%u|%x|%u|%x", 0u, 0u, UINT_MAX, UINT_MAX);
  EXPECT_AS_LIBRARY("%ld %lu %lx", LONG_MIN, ULONG_MAX, 0xBEEFul);
  EXPECT_AS_LIBRARY("%lld %lld %llu %llx", LLONG_MIN, LLONG_MAX, ULLONG_MAX, 0x123456789ABCDEFull);
  EXPECT_AS_LIBRARY("%c%c%c%c", 'A', 'I', 'F', 'C');
  // The zero byte lands inside the line; comparing C strings would stop there and miss the closing
  // bracket.
  EXPECT_AS_LIBRARY("[%c]", 0);
  EXPECT_AS_LIBRARY("100%% of %s", "the clips");
  EXPECT_AS_LIBRARY(" SF: %x:%d  %d-%u-%u", 0x93a1c1b8u, 1, 551, 1798322597u, 3631042724u);
  EXPECT_AS_LIBRARY("%s and %s", none, "\xC3\xA9t\xC3\xA9");
}

// Flags, widths, precisions and every other conversion are the library's own.
TEST(LogFormat, LeavesEverythingElseToTheLibrary) {
  EXPECT_AS_LIBRARY("   %d %d-bit samples @%.2f (%d/%d)/sec", 1, 16, 48000.0, 48000, 1);
  EXPECT_AS_LIBRARY("%5d|%-5d|%05u|%+d", 42, 42, 42u, 42);
  EXPECT_AS_LIBRARY("%08x %X %.3s %10s", 0xABCu, 0xABCu, "abcdef", "right");
  EXPECT_AS_LIBRARY("%hd %zu %f", static_cast<short>(-3), std::size_t{7}, 0.5);
  EXPECT_AS_LIBRARY("ends with %");
}

}  // namespace
