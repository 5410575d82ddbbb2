/*
 * Wraps libsodium's Base64 routines with the original "+" and "/" alphabet, initialising the
 * library on every call. Decoding first screens the characters. It also requires the whole text to
 * be consumed.
 */
#include "framework/base64.hpp"

#include <sodium.h>

namespace velbrook {

std::string encode_base64(std::string_view bytes) {
  // Both empty input and a failed library start give an empty string.
  if (bytes.empty() || sodium_init() < 0) return {};
  // The encoded-length macro counts a terminating zero, which is cut off after encoding.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

namespace {

bool is_base64_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

}  // namespace

std::optional<std::string> decode_base64_ignoring(std::string_view text, std::string_view ignore) {
  if (sodium_init() < 0) return std::nullopt;
  // libsodium 1.0.18 reads bytes from 0x80 up as Base64 digits: only the
  // alphabet, the padding and the ignored characters reach it.
  for (const char c : text)
    if (!is_base64_character(c) && ignore.find(c) == std::string_view::npos) return std::nullopt;
  const std::string ignored(ignore);
  // Every 4 characters give at most 3 bytes, plus 3 spare. For example, 8 characters reserve 9
  // bytes, and the result is trimmed to `length` afterwards.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // Refuses a decoder error, and also text left unread past `end`, so trailing characters fail
  // instead of being silently dropped.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        ignored.empty() ? nullptr : ignored.c_str(), &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::optional<std::string> decode_base64(std::string_view text) { return decode_base64_ignoring(text, {}); }

}  // namespace velbrook
