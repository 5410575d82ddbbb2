#pragma once
// A reference reader of UTF-8 for the properties of the fuzz targets: it
// goes by the byte ranges of the Unicode standard's table of well-formed
// byte sequences, independently of the converters it checks.
#include <cstddef>
#include <string>
#include <string_view>

namespace velbrook::fuzz {

// The length of the well-formed sequence at `i`, or 0.
inline std::size_t well_formed_length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const auto in = [](unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; };
  const std::size_t left = s.size() - i;
  const unsigned char b0 = byte(0);
  if (b0 <= 0x7F) return 1;
  if (in(b0, 0xC2, 0xDF)) return left >= 2 && in(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left < 3) return 0;
    const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(b0, 0xF0, 0xF4)) {
    if (left < 4) return 0;
    const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
    return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The input with every byte that starts no well-formed sequence replaced by U+FFFD.
inline std::string with_each_bad_byte_replaced(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = well_formed_length(s, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out += s.substr(i, length);
      i += length;
    }
  }
  return out;
}

inline bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = well_formed_length(s, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace velbrook::fuzz
