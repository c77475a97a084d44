// The wide-string formatter behind wsprintfW and DrawFormattedText. Kept free of every other
// service so the recording stand-in of the tests can share it.
//
// A conversion is %[flags][width][.precision][h|l]type with the flags '-' (left-align), '0'
// (zero-pad), '+', ' ' and '#' (0x before %x), as wsprintfW takes them. Every part is parsed
// even where this program never uses it, so that no unexpected format can shift the
// arguments against the conversions (a %s then reading an integer as a pointer).
#include <cstdarg>
#include <cstdint>

#include "internal.h"

namespace gamelib {

namespace {

// Widths and precisions beyond the largest output are pointless; the cap keeps the parse from
// overflowing.
constexpr int kMaxWidth = 4096;

struct Writer {
  char16_t* out;
  std::size_t capacity;  // including the terminator
  std::size_t length = 0;
  void Put(char16_t c) {
    if (length + 1 < capacity) out[length++] = c;
  }
  void Repeat(char16_t c, int count) {
    for (; count > 0; --count) Put(c);
  }
};

struct Spec {
  bool leftAlign = false;
  bool zeroPad = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;  // -1: none given
};

int ParseNumber(const char16_t*& p) {
  int n = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    if (n < kMaxWidth) n = n * 10 + (*p - u'0');
  }
  return n < kMaxWidth ? n : kMaxWidth;
}

// An integer as sign, prefix and digits, padded to the width the conversion asks for.
void PutInteger(Writer& w, const Spec& spec, uint64_t magnitude, char16_t sign, unsigned base,
                bool upper) {
  char16_t digits[24];
  int n = 0;
  // C's rule: precision 0 prints nothing for the value 0.
  if (magnitude != 0 || spec.precision != 0) {
    do {
      const auto d = static_cast<unsigned>(magnitude % base);
      digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
      magnitude /= base;
    } while (magnitude != 0);
  }
  const bool hexPrefix = spec.alternate && base == 16 && n > 0 && !(n == 1 && digits[0] == u'0');
  const int zeros = spec.precision > n ? spec.precision - n : 0;
  const int body = (sign != 0 ? 1 : 0) + (hexPrefix ? 2 : 0) + zeros + n;
  const int pad = spec.width > body ? spec.width - body : 0;
  // A precision turns zero-padding off, as in C.
  const bool padWithZeros = spec.zeroPad && !spec.leftAlign && spec.precision < 0;
  if (!spec.leftAlign && !padWithZeros) w.Repeat(u' ', pad);
  if (sign != 0) w.Put(sign);
  if (hexPrefix) {
    w.Put(u'0');
    w.Put(upper ? u'X' : u'x');
  }
  if (padWithZeros) w.Repeat(u'0', pad);
  w.Repeat(u'0', zeros);
  while (n > 0) w.Put(digits[--n]);
  if (spec.leftAlign) w.Repeat(u' ', pad);
}

void PutString(Writer& w, const Spec& spec, const char16_t* s) {
  if (s == nullptr) s = u"(null)";
  int n = 0;
  while (s[n] != 0 && (spec.precision < 0 || n < spec.precision)) ++n;
  const int pad = spec.width > n ? spec.width - n : 0;
  if (!spec.leftAlign) w.Repeat(u' ', pad);
  for (int i = 0; i < n; ++i) w.Put(s[i]);
  if (spec.leftAlign) w.Repeat(u' ', pad);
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
    Spec spec;
    for (;; ++p) {
      if (*p == u'-') {
        spec.leftAlign = true;
      } else if (*p == u'0') {
        spec.zeroPad = true;
      } else if (*p == u'+') {
        spec.plus = true;
      } else if (*p == u' ') {
        spec.space = true;
      } else if (*p == u'#') {
        spec.alternate = true;
      } else {
        break;
      }
    }
    spec.width = ParseNumber(p);
    if (*p == u'.') {
      ++p;
      spec.precision = ParseNumber(p);
    }
    if (*p == u'l' || *p == u'h') ++p;  // int and long are both 32-bit in wsprintf's sense
    switch (*p) {
      case u's': PutString(w, spec, va_arg(args, const char16_t*)); break;
      case u'd':
      case u'i': {
        const int32_t v = va_arg(args, int32_t);
        const char16_t sign = v < 0 ? u'-' : spec.plus ? u'+' : spec.space ? u' ' : char16_t{0};
        const uint64_t magnitude =
            v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
        PutInteger(w, spec, magnitude, sign, 10, false);
        break;
      }
      case u'u': PutInteger(w, spec, va_arg(args, uint32_t), 0, 10, false); break;
      case u'x': PutInteger(w, spec, va_arg(args, uint32_t), 0, 16, false); break;
      case u'X': PutInteger(w, spec, va_arg(args, uint32_t), 0, 16, true); break;
      case u'c': {
        const auto c = static_cast<char16_t>(va_arg(args, int));
        const int pad = spec.width > 1 ? spec.width - 1 : 0;
        if (!spec.leftAlign) w.Repeat(u' ', pad);
        w.Put(c);
        if (spec.leftAlign) w.Repeat(u' ', pad);
        break;
      }
      case u'%': w.Put(u'%'); break;
      case 0: --p; break;         // a lone '%' at the end is dropped
      default: w.Put(*p); break;  // unknown conversions stand as their letter, taking nothing
    }
  }
  out[w.length] = 0;
  return static_cast<int32_t>(w.length);
}

}  // namespace gamelib
