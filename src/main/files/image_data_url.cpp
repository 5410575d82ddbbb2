#include "files/image_data_url.hpp"

#include "delivery/attachment_text.hpp"
#include "files/local_files.hpp"

#include "framework/base64.hpp"

#include <array>
#include <utility>

namespace velbrook::host {

std::optional<std::string> image_media_type(const std::string& lower_extension) {
  static const std::array<std::pair<const char*, const char*>, 7> types = {{
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},
  }};
  for (const auto& [extension, type] : types)
    if (lower_extension == extension) return type;
  return std::nullopt;
}

Result<std::string> image_data_url(const std::string& file_path) {
  if (!file_exists(file_path)) return fail("File does not exist: " + file_path);
  const auto type = image_media_type(lower_extension(file_path));
  if (!type) return fail("File is not a supported image format");
  auto bytes = read_whole_file(file_path);
  if (!bytes) return fail("Failed to read image file: " + bytes.error());
  return "data:" + *type + ";base64," + encode_base64(bytes.value());
}

}  // namespace velbrook::host
