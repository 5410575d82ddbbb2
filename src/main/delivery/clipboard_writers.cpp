#include "main/delivery/clipboard_writers.hpp"

#include "main/files/image_file.hpp"
#include "main/files/local_files.hpp"

#include <sodium.h>

namespace velbrook::host {

namespace {

int symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string symbol_text(char c) { return std::to_string(static_cast<unsigned char>(c)); }

}  // namespace

Result<std::string> decode_base64(const std::string& text) {
  // Say exactly what is wrong first; the decoding itself is libsodium's.
  std::size_t data_end = text.size();
  while (data_end > 0 && text[data_end - 1] == '=') --data_end;
  for (std::size_t i = 0; i < data_end; ++i)
    if (symbol_value(text[i]) < 0)
      return fail("Invalid symbol " + symbol_text(text[i]) + ", offset " + std::to_string(i) + ".");
  const std::size_t padding = text.size() - data_end;
  if (data_end % 4 == 1) return fail("Invalid input length.");
  if (text.size() % 4 != 0 || padding > 2 || (padding > 0 && (data_end + padding) % 4 != 0))
    return fail("Invalid padding");
  // The unused low bits of the last symbol must be zero in canonical form.
  if (data_end > 0) {
    const int last = symbol_value(text[data_end - 1]);
    const int unused_mask = data_end % 4 == 2 ? 0x0F : data_end % 4 == 3 ? 0x03 : 0;
    if (last & unused_mask)
      return fail("Invalid last symbol " + symbol_text(text[data_end - 1]) + ", offset " +
                  std::to_string(data_end - 1) + ".");
  }
  if (sodium_init() < 0) return fail("Base64 decoder unavailable");
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return fail("Invalid padding");
  out.resize(length);
  return out;
}

Result<void> set_clipboard_file(platform::Clipboard& clipboard, const std::string& path) {
  if (!file_exists(path)) return fail("File does not exist: " + path);
  if (path.starts_with("file://"))
    return fail("Failed to set clipboard file: Invalid file uri: " + path +
                ". File uri on Windows should not start with file://");
  auto written = clipboard.write_files({path});
  if (!written) return fail("Failed to set clipboard file: " + written.error());
  return {};
}

Result<void> set_clipboard_text(platform::Clipboard& clipboard, const std::string& text) {
  auto written = clipboard.write_text(text);
  if (!written) return fail("Failed to set clipboard text: " + written.error());
  return {};
}

Result<void> set_clipboard_image_base64(platform::Clipboard& clipboard, const std::string& base64) {
  auto bytes = decode_base64(base64);
  if (!bytes) return fail("Failed to set clipboard image: " + bytes.error());
  auto written = clipboard.write_image(bytes.value());
  if (!written) return fail("Failed to set clipboard image: " + written.error());
  return {};
}

Result<void> set_clipboard_image_file(platform::Clipboard& clipboard, const std::string& path) {
  if (!file_exists(path)) return fail("Image file does not exist: " + path);
  // Bytes that begin as no image are refused before the rest is read, with
  // the decoder's own words.
  auto bytes = read_image_file(path, content_is_image,
                               "Failed to set clipboard image from file: The image format could not be determined");
  if (!bytes) return fail(bytes.error());
  auto written = clipboard.write_image(bytes.value());
  if (!written) return fail("Failed to set clipboard image from file: " + written.error());
  return {};
}

}  // namespace velbrook::host
