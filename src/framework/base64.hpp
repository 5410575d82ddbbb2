#pragma once
// Standard Base64 (the "+" and "/" alphabet, "=" padding) through libsodium.
#include <optional>
#include <string>
#include <string_view>

namespace velbrook {

std::string encode_base64(std::string_view bytes);
// Strict: the whole text must be canonical Base64 with no white space.
std::optional<std::string> decode_base64(std::string_view text);
// As strict, except that the characters of `ignore` may stand anywhere.
std::optional<std::string> decode_base64_ignoring(std::string_view text, std::string_view ignore);

}  // namespace velbrook
