#pragma once
// Standard Base64 (the "+" and "/" alphabet, "=" padding) through libsodium.
#include <optional>
#include <string>
#include <string_view>

namespace velbrook {

std::string encode_base64(std::string_view bytes);
// Strict: the whole text must be canonical Base64 with no white space.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace velbrook
