// The wide-string formatter of wsprintfW and DrawFormattedText: the program's own formats, the
// conversions it offers, truncation at the buffer's capacity.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "gamelib.h"
#include "internal.h"

namespace {

std::u16string FormatInto(std::size_t capacity, int32_t* count, const char16_t* format, ...) {
  std::u16string buffer(capacity + 1, u'#');  // one more: a sentinel past the capacity
  va_list args;
  va_start(args, format);
  *count = gamelib::FormatWide(buffer.data(), capacity, format, args);
  va_end(args);
  EXPECT_EQ(buffer[capacity], u'#') << "written past the capacity";
  return buffer.substr(0, buffer.find(u'\0') == std::u16string::npos ? 0 : buffer.find(u'\0'));
}

// Formats with the 1024-character capacity of wsprintfW and checks the count it returns.
#define EXPECT_FORMAT(expected, ...)                                  \
  do {                                                                \
    int32_t count = -1;                                               \
    const std::u16string got = FormatInto(1024, &count, __VA_ARGS__); \
    EXPECT_EQ(got, std::u16string(expected));                         \
    EXPECT_EQ(count, static_cast<int32_t>(got.size()));               \
  } while (0)

TEST(WideFormatTest, TheProgramsFormats) {
  EXPECT_FORMAT(u"model/senro3.mqo", u"%s%d%s", u"model/senro", 3, u".mqo");
  EXPECT_FORMAT(u"sound/m0.mp3", u"%s%d%s", u"sound/m", 0, u".mp3");
  EXPECT_FORMAT(u"固定視点\n", u"%s\n", u"固定視点");
  char16_t out[1024];
  EXPECT_EQ(wsprintfW(out, u"%s%d%s", u"model/senro", 7, u".mqo"), 16);
  EXPECT_EQ(std::u16string(out), u"model/senro7.mqo");
}

TEST(WideFormatTest, Conversions) {
  EXPECT_FORMAT(u"-2147483648 2147483647", u"%d %i", INT32_MIN, INT32_MAX);
  EXPECT_FORMAT(u"4294967295 ff FF", u"%u %x %X", 0xFFFFFFFFu, 255u, 255u);
  EXPECT_FORMAT(u"[   42][42   ][00042]", u"[%5d][%-5d][%05d]", 42, 42, 42);
  EXPECT_FORMAT(u"[  -42][-42  ][-0042]", u"[%5d][%-5d][%05d]", -42, -42, -42);
  EXPECT_FORMAT(u"[007][  007][+5][ 5]", u"[%.3d][%5.3d][%+d][% d]", 7, 7, 5, 5);
  EXPECT_FORMAT(u"[DEADBEEF][0x1f][0000001f]", u"[%08X][%#x][%08x]", 0xDEADBEEFu, 31u, 31u);
  EXPECT_FORMAT(u"[abc][  abc][abc  ][ab]", u"[%s][%5s][%-5s][%.2s]", u"abc", u"abc", u"abc",
                u"abc");
  EXPECT_FORMAT(u"駅 x%", u"%c %c%%", u'駅', u'x');
  EXPECT_FORMAT(u"7 8", u"%ld %hd", 7, 8);
  EXPECT_FORMAT(u"(null)", u"%s", static_cast<const char16_t*>(nullptr));
  // An unknown conversion takes no argument: the ones after it still line up.
  EXPECT_FORMAT(u"q5 ok", u"%q%d %s", 5, u"ok");
  EXPECT_FORMAT(u"50", u"50%");
  EXPECT_FORMAT(u"", u"");
  int32_t count = -1;
  EXPECT_EQ(FormatInto(8, &count, nullptr), u"");
  EXPECT_EQ(count, 0);
}

TEST(WideFormatTest, TruncatesAtTheCapacity) {
  int32_t count = -1;
  EXPECT_EQ(FormatInto(5, &count, u"%s", u"abcdefgh"), u"abcd");
  EXPECT_EQ(count, 4);
  EXPECT_EQ(FormatInto(4, &count, u"%d", 123456), u"123");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(FormatInto(1, &count, u"%s", u"abc"), u"");
  EXPECT_EQ(count, 0);
  // Capacity 0 writes nothing at all, not even the terminator.
  char16_t untouched = u'#';
  va_list none{};
  EXPECT_EQ(gamelib::FormatWide(&untouched, 0, u"abc", none), 0);
  EXPECT_EQ(untouched, u'#');

  // wsprintfW's own limit: 1024 characters with the terminator.
  const std::u16string longText(2000, u'あ');
  std::u16string out(1100, u'#');
  EXPECT_EQ(wsprintfW(out.data(), u"%s", longText.c_str()), 1023);
  EXPECT_EQ(out[1023], u'\0');
  EXPECT_EQ(out[1024], u'#');
  // A huge width is capped, never overflowed.
  EXPECT_EQ(wsprintfW(out.data(), u"%999999999999d", 1), 1023);
  EXPECT_EQ(out[1022], u' ');
}

}  // namespace
