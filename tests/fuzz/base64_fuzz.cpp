// The strict Base64 decoder and the data-URL builder of get_image_base64.
// Text that decodes is canonical, so its bytes encode back to exactly that
// text; a data URL is made exactly for a file whose bytes are an image of the
// type its name claims, and carries those bytes unchanged.
#include "fuzz_check.hpp"

#include "delivery/attachment_text.hpp"
#include "files/image_data_url.hpp"
#include "files/image_file.hpp"
#include "framework/base64.hpp"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace velbrook;

const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("velbrook-fuzz-base64-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void check_decoder(std::string_view text) {
  const auto bytes = decode_base64(text);
  if (!bytes) return;
  FUZZ_CHECK(encode_base64(*bytes) == text);
}

// The first byte picks the file's extension, the rest is its content.
void check_data_url(std::string_view input) {
  static const char* const kExtensions[] = {"png", "JPG", "jpeg", "gif", "webp", "bmp", "svg", "txt", ""};
  if (input.empty()) return;
  const std::string extension = kExtensions[static_cast<unsigned char>(input[0]) % std::size(kExtensions)];
  const std::string_view content = input.substr(1);
  const auto file = scratch_folder() / (extension.empty() ? "image" : "image." + extension);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));

  const auto url = host::image_data_url(file.string());
  std::filesystem::remove(file);
  const auto type = host::image_media_type(host::lower_extension(file.string()));
  FUZZ_CHECK(url.ok() == (type.has_value() && host::content_is(*type, content)));
  if (!url) return;
  const std::string prefix = "data:" + *type + ";base64,";
  FUZZ_CHECK(url.value().rfind(prefix, 0) == 0);
  const auto carried = decode_base64(std::string_view(url.value()).substr(prefix.size()));
  FUZZ_CHECK(carried && *carried == content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::as_text(data, size);
  check_decoder(input);
  check_data_url(input);
  return 0;
}
