// Numbers in the model parsers' text formats: read without the C locale, whole token or
// nothing, so "1e+05", "-0" and "+3" parse and "1.5x" or "nan" do not. Internal to the library.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace gamelib {

inline bool ToFloat(std::string_view text, float& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return false;
  }
  out = value;
  return true;
}

inline bool ToInt(std::string_view text, int64_t& out) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

}  // namespace gamelib
