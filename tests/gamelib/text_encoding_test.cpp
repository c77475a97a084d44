// Text conversions at the library's edge: UTF-16 from the program, UTF-8 for the OS, and the
// Shift_JIS (CP932) of model files and archive names written on Japanese systems.
#include <gtest/gtest.h>

#include <string>

#include "internal.h"

namespace {

using gamelib::ShiftJisToUtf8;
using gamelib::Utf16ToUtf8;
using gamelib::Utf8ToUtf16;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

TEST(TextEncodingTest, JapaneseRoundTrips) {
  const std::u16string texts[] = {
      u"ソラヴェル",
      u"model/踏切.mqo",
      u"ｱｲｳ half-width and \U00020BB7 beyond the BMP",  // 𠮷 is a surrogate pair
      u"",
      u"plain ASCII ~\\",
  };
  for (const std::u16string& text : texts) {
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  }
  EXPECT_EQ(Utf16ToUtf8(u"ソラヴェル"),
            "\xE3\x82\xBD\xE3\x83\xA9\xE3\x83\xB4\xE3\x82\xA7\xE3\x83\xAB");
  EXPECT_EQ(Utf16ToUtf8(u"\U00020BB7"), "\xF0\xA0\xAE\xB7");
  EXPECT_EQ(Utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(TextEncodingTest, UnpairedSurrogatesBecomeReplacements) {
  const std::u16string highAlone = {u'a', 0xD800, u'b'};
  const std::u16string lowAlone = {u'a', 0xDC00, u'b'};
  const std::u16string highAtEnd = {u'a', 0xDBFF};
  const std::u16string reversed = {0xDC00, 0xD800};
  EXPECT_EQ(Utf16ToUtf8(highAlone), "a" + kReplacement + "b");
  EXPECT_EQ(Utf16ToUtf8(lowAlone), "a" + kReplacement + "b");
  EXPECT_EQ(Utf16ToUtf8(highAtEnd), "a" + kReplacement);
  EXPECT_EQ(Utf16ToUtf8(reversed), kReplacement + kReplacement);
}

TEST(TextEncodingTest, InvalidUtf8BecomesReplacements) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"invalid byte", "\xFF", u"\uFFFD"},
      {"truncated at the end", "ok\xE3\x82", u"ok\uFFFD\uFFFD"},
      {"lead without continuation", "\xC3(", u"\uFFFD("},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.what;
  }
}

TEST(TextEncodingTest, ShiftJisNames) {
  struct Case {
    const char* what;
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"kanji", "\x93\xA5\x90\xD8", "\xE8\xB8\x8F\xE5\x88\x87"},  // 踏切
      // ソ's second byte is 0x5C, a backslash in ASCII: it must not split the name.
      {"trail byte 0x5C", "\x83\x5C\x83\x89", "\xE3\x82\xBD\xE3\x83\xA9"},  // ソラ
      {"ASCII and separators", "tex\\a~.bmp", "tex\\a~.bmp"},
      {"half-width katakana", "\xB1", "\xEF\xBD\xB1"},        // ｱ
      {"CP932's NEC extension", "\x87\x40", "\xE2\x91\xA0"},  // ①
      {"lead byte at the end", "a\x93", "a" + kReplacement},
      {"lead byte before ASCII", "\x93 b", kReplacement + " b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftJisToUtf8(c.sjis), c.utf8) << c.what;
  }
  // Long input crosses the converter's internal buffer many times.
  std::string longSjis, longUtf8;
  for (int i = 0; i < 500; ++i) {
    longSjis += "\x93\xA5\x90\xD8";
    longUtf8 += "\xE8\xB8\x8F\xE5\x88\x87";
  }
  EXPECT_EQ(ShiftJisToUtf8(longSjis), longUtf8);
}

}  // namespace
