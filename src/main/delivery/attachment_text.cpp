#include "main/delivery/attachment_text.hpp"

#include <array>

namespace velbrook::host {

namespace {

constexpr std::string_view kAttachmentPrefix = "file://";

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `i`, and its length in bytes (1 for a byte
// that starts no well-formed sequence). Overlong forms, surrogates and values
// above U+10FFFF are no code points: an overlong space is not white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t length = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || i + length > s.size()) return {0xFFFD, 1};
  char32_t c = b0 & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (b & 0x3F);
  }
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0xFFFD, 1};
  return {c, length};
}

// The start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  if (code_point_at(s, start).second != end - start) return end - 1;
  return start;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto [c, length] = code_point_at(text, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    if (!is_white_space(code_point_at(text, start).first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

SplitText split_text_and_files(const std::string& text) {
  SplitText out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    const std::string_view trimmed = trim_unicode_space(line);
    if (trimmed.starts_with(kAttachmentPrefix)) {
      out.file_paths.emplace_back(trimmed.substr(kAttachmentPrefix.size()));
    } else if (!trimmed.empty()) {
      if (!out.text_content.empty()) out.text_content += '\n';
      out.text_content += line;
    }
  }
  return out;
}

bool is_image_file(const std::string& path) {
  const std::string extension = lower_extension(path);
  for (const char* image : {"jpg", "jpeg", "png", "bmp"})
    if (extension == image) return true;
  return false;
}

}  // namespace velbrook::host
