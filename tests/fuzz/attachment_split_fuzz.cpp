// The attachment-line split of a phrase's text and the image test of a path.
// Beyond surviving any bytes: a trim removes only white space that is well
// formed UTF-8, the message holds no blank line, no path spans two lines, and
// the image test agrees with the extension.
#include "fuzz_check.hpp"

#include "delivery/attachment_text.hpp"
#include "platform/utf16.hpp"

#include <algorithm>
#include <array>

namespace {

using namespace velbrook;

bool is_white_space(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Bytes that decode, strictly, to white space alone.
bool only_white_space(std::string_view bytes) {
  const std::u16string units = platform::utf8_to_utf16(bytes);
  return platform::utf16_to_utf8(units) == bytes && std::all_of(units.begin(), units.end(), is_white_space);
}

void check_trim(std::string_view text) {
  const std::string_view kept = host::trim_unicode_space(text);
  const std::size_t begin = static_cast<std::size_t>(kept.data() - text.data());
  FUZZ_CHECK(begin + kept.size() <= text.size());
  FUZZ_CHECK(only_white_space(text.substr(0, begin)));
  FUZZ_CHECK(only_white_space(text.substr(begin + kept.size())));
}

void check_split(const std::string& text) {
  const host::SplitText split = host::split_text_and_files(text);
  std::string_view message = split.text_content;
  while (!split.text_content.empty()) {
    const auto feed = message.find('\n');
    FUZZ_CHECK(!host::trim_unicode_space(message.substr(0, feed)).empty());
    if (feed == std::string_view::npos) break;
    message.remove_prefix(feed + 1);
  }
  for (const auto& path : split.file_paths) {
    FUZZ_CHECK(path.find('\n') == std::string::npos);
    FUZZ_CHECK(text.find("file://" + path) != std::string::npos);
  }
}

void check_extension(const std::string& path) {
  const std::string extension = host::lower_extension(path);
  FUZZ_CHECK(extension.find_first_of("/\\") == std::string::npos);
  static const std::array<std::string_view, 4> kImages = {"jpg", "jpeg", "png", "bmp"};
  const bool image = std::find(kImages.begin(), kImages.end(), extension) != kImages.end();
  FUZZ_CHECK(host::is_image_file(path) == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::as_text(data, size));
  check_trim(text);
  check_split(text);
  check_extension(text);
  return 0;
}
