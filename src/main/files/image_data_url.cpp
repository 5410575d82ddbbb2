/*
 * Turns a local image path into a data URL: the extension picks the media type, the first bytes
 * must match that type, and a file above the as-is size is replaced by a scaled PNG preview.
 */
#include "main/files/image_data_url.hpp"

#include "main/files/image_file.hpp"
#include "main/files/image_preview.hpp"
#include "main/files/local_files.hpp"

#include "core/text.hpp"
#include "framework/base64.hpp"

#include <array>
#include <cctype>
#include <utility>

namespace velbrook::host {

// Matching is exact against the table, so the extension must already be lower case; an unlisted
// one gives none.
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

namespace {
// "image/svg+xml" -> "SVG", "image/webp" -> "WEBP".
std::string type_name(const std::string& media_type) {
  // Takes the subtype after the slash and cuts any suffix after a plus before upper-casing; a type
  // without a slash keeps the whole string, since npos plus one wraps to zero.
  std::string name = media_type.substr(media_type.find('/') + 1);
  name = name.substr(0, name.find('+'));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}
}  // namespace

Result<std::string> image_data_url(const std::string& file_path) {
  if (!file_exists(file_path)) return fail("File does not exist: " + file_path);
  const auto type = image_media_type(lower_extension(file_path));
  if (!type) return fail("File is not a supported image format");
  // The name alone says nothing: a text file or a link named *.png is no
  // image, and it is refused from its first bytes.
  auto bytes = read_image_file(
      file_path, [&](std::string_view head) { return content_is(*type, head); },
      "File content is not a valid image of type " + type_name(*type));
  if (!bytes) return fail(bytes.error());
  // Above the limit the URL always says PNG, whatever the file's own type was.
  if (bytes.value().size() > kPreviewAsIsBytes) {
    auto png = scaled_preview_png(bytes.value());
    if (!png) return fail(png.error());
    return "data:image/png;base64," + encode_base64(png.value());
  }
  return "data:" + *type + ";base64," + encode_base64(bytes.value());
}

}  // namespace velbrook::host
