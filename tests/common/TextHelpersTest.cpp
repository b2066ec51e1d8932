/*
 * Checks the text helpers at their edges: cutting at separators, formatting, and converting
 * between UTF-8 and UTF-16. The pointer-based converters return a code and move their source and
 * target pointers, so the tests look at where these stop as well as at the output. The
 * string-based ones treat difficult input differently: WStringToUtf8 cuts long text, ToWideString
 * falls back to Windows-1252 and Utf16ToUtf8Path refuses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/TextHelpers.h"

namespace {

TEST(TruncateAtAnyOf, FirstOfAnySeparator) {
  EXPECT_EQ(TruncateAtAnyOf("a.aif;b.aif", ";"), "a.aif");
  EXPECT_EQ(TruncateAtAnyOf("plain", ";"), "plain");
  EXPECT_EQ(TruncateAtAnyOf("", ";"), "");
  // The earliest separator in the text decides, not the first in the list: '/' at index 8 wins
  // although the backslash is listed before it.
  EXPECT_EQ(TruncateAtAnyOf("fia.ekat/b\\c:d", "\\/:"), "fia.ekat");
}

TEST(SubstringFrom, EndAndBeyond) {
  EXPECT_EQ(SubstringFrom("abc", 1), "bc");
  // An offset equal to the length is still valid and gives an empty string; only one beyond it
  // throws.
  EXPECT_EQ(SubstringFrom("abc", 3), "");
  EXPECT_THROW(SubstringFrom("abc", 4), std::out_of_range);
}

TEST(FormatString, LongerThanTheWorkBuffer) {
  std::string s;
  std::string big(2000, 'x');
  FormatString(s, "<%s>%d", big.c_str(), 42);
  EXPECT_EQ(s, "<" + big + ">42");
  // The string still holds 2,004 characters here, so this shows that the result replaces the old
  // content.
  FormatString(s, "%s", "short");
  EXPECT_EQ(s, "short");
}

// `units` is what was written before the converter stopped, so a failing row can still have
// output, such as "ab" ahead of an encoded surrogate.
struct Utf8Case {
  std::string bytes;
  int result;
  std::u16string units;
};

TEST(Utf8ToUtf16, Table) {
  const Utf8Case cases[] = {
      {"\xC3\xA9", kConversionOk, u"\u00E9"},
      {"\xC3", kSourceExhausted, u""},
      {"\xC0\x80", kSourceIllegal, u""},
      {"\xF0\x9F\x8E\xB5", kConversionOk, u"\xD83C\xDFB5"},
      {"ab\xED\xA0\x80", kSourceIllegal, u"ab"},  // an encoded surrogate is ill-formed
      {"\xF8\x88\x80\x80\x80", kSourceIllegal, u""},
      {"\xF4\x90\x80\x80", kSourceIllegal, u""},
  };
  for (const Utf8Case& c : cases) {
    char16_t out[8] = {};
    const char* source = c.bytes.data();
    char16_t* target = out;
    int r = Utf8ToUtf16(&source, c.bytes.data() + c.bytes.size(), &target, out + 8);
    EXPECT_EQ(r, c.result) << c.bytes;
    // The converter leaves `target` just past the last unit written, so the output is the range
    // from `out` to `target` and needs no terminator.
    EXPECT_EQ(std::u16string(out, target), c.units) << c.bytes;
  }
}

TEST(Utf8ToUtf16, NoRoomMovesBackToTheSequenceStart) {
  std::string text = "a\xF0\x9F\x8E\xB5";
  // Room for two units: 'a' takes one, and the surrogate pair of the four-byte character needs two
  // more.
  char16_t out[2];
  const char* source = text.data();
  char16_t* target = out;
  EXPECT_EQ(Utf8ToUtf16(&source, text.data() + text.size(), &target, out + 2), kTargetExhausted);
  // Only 'a' was written, with no half pair, and the source points at the character that did not
  // fit, so a caller can go on from there with a new buffer.
  EXPECT_EQ(target - out, 1);
  EXPECT_EQ(source, text.data() + 1);
}

TEST(Utf16ToUtf8, SurrogateCases) {
  struct Case {
    std::u16string units;
    int result;
    std::string bytes;
  } cases[] = {
      {u"\xDC00", kConversionOk, "\xED\xB0\x80"},  // lone low surrogate: its own 3-byte form
      {u"\xD83C\xDFB5", kConversionOk, "\xF0\x9F\x8E\xB5"},
      {u"a\xD83C", kSourceExhausted, "a"},  // high surrogate as the last unit stops on it
      {u"\u00E9\u4E2D", kConversionOk, "\xC3\xA9\xE4\xB8\xAD"},
  };
  for (const Case& c : cases) {
    char out[16];
    const char16_t* source = c.units.data();
    char* target = out;
    EXPECT_EQ(Utf16ToUtf8(&source, c.units.data() + c.units.size(), &target, out + sizeof out), c.result);
    EXPECT_EQ(std::string(out, target), c.bytes);
  }
}

TEST(WStringToUtf8, CutsAtAWholeCharacterWithin1023Bytes) {
  std::u16string w(400, u'\u4E2D');  // 1200 bytes of UTF-8
  std::string s = WStringToUtf8(w);
  EXPECT_EQ(s.size(), 1023u);  // 341 whole characters
  EXPECT_EQ(s, std::string(Utf16ToUtf8String(std::u16string(341, u'\u4E2D'))));
  std::u16string emoji;
  for (int i = 0; i < 300; ++i) emoji += u"\xD83C\xDFB5";
  s = WStringToUtf8(emoji);
  // The 300 characters take 1,200 bytes. 255 of them fill 1,020, and the next would end at 1,024,
  // one byte over the limit.
  EXPECT_EQ(s.size(), 1020u);
  EXPECT_STREQ(WStringToUtf8(u""), "");
}

TEST(ToWideString, Utf8DecodedOtherBytesAsWindows1252) {
  EXPECT_EQ(ToWideString("plain"), u"plain");
  EXPECT_EQ(ToWideString("Jos\xC3\xA9"), u"Jos\u00E9");
  EXPECT_EQ(ToWideString("\xE4\xB8\xAD/\xF0\x9F\x8E\xB5"), u"\u4E2D/\xD83C\xDFB5");
  EXPECT_EQ(ToWideString("Jos\xE9"), u"Jos\u00E9");         // Latin-1 byte from an 8-bit name
  // These bytes tell Windows-1252 from Latin-1: here they are the euro sign, the trade mark sign
  // and a Y with diaeresis, where Latin-1 has control codes.
  EXPECT_EQ(ToWideString("\x80\x99\x9F"), u"\u20AC\u2122\u0178");
  EXPECT_EQ(ToWideString("\xC3"), u"\u00C3");               // cut sequence at the end
  EXPECT_EQ(ToWideString(""), u"");
}

TEST(Utf16ToUtf8Path, RefusesUnpairedSurrogates) {
  std::string out;
  EXPECT_TRUE(Utf16ToUtf8Path(u"C:\\caf\u00E9\\\xD83C\xDFB5.wav", &out));
  EXPECT_EQ(out, "C:\\caf\xC3\xA9\\\xF0\x9F\x8E\xB5.wav");
  // Stricter than Utf16ToUtf8 above, which gives the same lone low surrogate a three-byte form.
  EXPECT_FALSE(Utf16ToUtf8Path(u"C:\\a\xDC00.wav", &out));
  EXPECT_FALSE(Utf16ToUtf8Path(u"C:\\a\xD800", &out));
  std::u16string longPath(3000, u'\u4E2D');
  EXPECT_TRUE(Utf16ToUtf8Path(longPath, &out));
  EXPECT_EQ(out.size(), 9000u);  // no 1023-byte cut for paths
}

}  // namespace

namespace {

TEST(Utf8PrefixLength, NeverSplitsACharacter) {
  // `keep` is the longest length within `limit` that splits no character. For "a\xC3\xA9z" a limit
  // of 2 falls between the two bytes of the second character, so the cut moves back to 1. In the
  // last row \xE9 could lead a three-byte character, but a space follows it, so the cut stays at
  // 4.
  const struct {
    const char* text;
    std::size_t limit, keep;
  } cases[] = {
      {"abc", 5, 3},                        // fits
      {"abcdef", 4, 4},                     // ASCII cut at the limit
      {"a\xC3\xA9z", 2, 1},                 // would split the 2-byte character
      {"a\xC3\xA9z", 3, 3},                 // ends right after it
      {"\xE4\xB8\xAD\xE4\xB8\xAD", 4, 3},   // inside the second 3-byte character
      {"\xF0\x9F\x8E\xB5x", 3, 0},          // inside a 4-byte character at the start
      {"Jos\xE9 M\xFCller", 4, 4},          // 8-bit text is cut at the limit
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8PrefixLength(c.text, std::strlen(c.text), c.limit), c.keep) << c.text << " / " << c.limit;
}

}  // namespace
