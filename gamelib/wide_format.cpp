// The wide-string formatter behind wsprintfW and DrawFormattedText. Kept free of every other
// service so the recording stand-in of the tests can share it.
#include <cstdarg>
#include <cstdint>

#include "internal.h"

namespace gamelib {

namespace {

struct Writer {
  char16_t* out;
  std::size_t capacity;  // including the terminator
  std::size_t length = 0;
  void Put(char16_t c) {
    if (length + 1 < capacity) out[length++] = c;
  }
};

void PutUnsigned(Writer& w, uint64_t value, unsigned base, bool upper, int width, bool zeroPad) {
  char16_t digits[24];
  int n = 0;
  do {
    const unsigned d = static_cast<unsigned>(value % base);
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
    value /= base;
  } while (value != 0);
  for (int pad = width - n; pad > 0; --pad) w.Put(zeroPad ? u'0' : u' ');
  while (n > 0) w.Put(digits[--n]);
}

}  // namespace

int32_t FormatWide(char16_t* out, std::size_t capacity, const char16_t* format, va_list args) {
  if (out == nullptr || capacity == 0) return 0;
  Writer w{out, capacity};
  for (const char16_t* p = format; p != nullptr && *p != 0; ++p) {
    if (*p != u'%') {
      w.Put(*p);
      continue;
    }
    ++p;
    bool zeroPad = false;
    bool leftAlign = false;
    for (; *p == u'0' || *p == u'-'; ++p) {
      if (*p == u'0') zeroPad = true;
      if (*p == u'-') leftAlign = true;
    }
    int width = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + (*p - u'0');
    if (*p == u'l' || *p == u'h') ++p;  // int and long are both 32-bit in wsprintf's sense
    switch (*p) {
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        if (s == nullptr) s = u"(null)";
        int n = 0;
        while (s[n] != 0) ++n;
        if (!leftAlign)
          for (int pad = width - n; pad > 0; --pad) w.Put(u' ');
        for (int i = 0; i < n; ++i) w.Put(s[i]);
        if (leftAlign)
          for (int pad = width - n; pad > 0; --pad) w.Put(u' ');
        break;
      }
      case u'd':
      case u'i': {
        const int32_t v = va_arg(args, int32_t);
        if (v < 0) {
          w.Put(u'-');
          width = width > 0 ? width - 1 : 0;
        }
        const uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v))
                                         : static_cast<uint64_t>(v);
        PutUnsigned(w, magnitude, 10, false, width, zeroPad);
        break;
      }
      case u'u': PutUnsigned(w, va_arg(args, uint32_t), 10, false, width, zeroPad); break;
      case u'x': PutUnsigned(w, va_arg(args, uint32_t), 16, false, width, zeroPad); break;
      case u'X': PutUnsigned(w, va_arg(args, uint32_t), 16, true, width, zeroPad); break;
      case u'c': w.Put(static_cast<char16_t>(va_arg(args, int))); break;
      case u'%': w.Put(u'%'); break;
      case 0: --p; break;  // a lone '%' at the end is dropped
      default: w.Put(*p); break;  // unknown conversions stand as their letter
    }
  }
  out[w.length] = 0;
  return static_cast<int32_t>(w.length);
}

}  // namespace gamelib
