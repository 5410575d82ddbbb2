#pragma once
// UTF-8 / UTF-16 conversion with replacement: malformed input and unpaired
// surrogates become U+FFFD, so the result is always valid.
#include <string>
#include <string_view>

namespace velbrook::platform {

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace velbrook::platform
