// UTF-8 <-> UTF-16 conversion of the platform layer. Valid text makes the
// round trip exactly; an ill-formed sequence is never decoded into a code
// point (an overlong "/" stays no "/"): each byte that starts no well-formed
// sequence becomes one U+FFFD, and everything well formed around it is kept.
#include "fuzz_check.hpp"
#include "utf8_reference.hpp"

#include "platform/utf16.hpp"

namespace {

using namespace velbrook;

void check_from_utf8(std::string_view bytes) {
  const std::u16string units = platform::utf8_to_utf16(bytes);
  FUZZ_CHECK(platform::utf16_to_utf8(units) == fuzz::with_each_bad_byte_replaced(bytes));
}

// The input read as UTF-16 units: valid text comes back exactly; each
// unpaired surrogate becomes one U+FFFD.
void check_from_utf16(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  std::u16string expected;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      expected += u;
      expected += units[++i];
    } else {
      expected += (u >= 0xD800 && u <= 0xDFFF) ? u'\xFFFD' : u;
    }
  }
  FUZZ_CHECK(platform::utf8_to_utf16(platform::utf16_to_utf8(units)) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::as_text(data, size);
  check_from_utf8(input);
  check_from_utf16(input);
  return 0;
}
