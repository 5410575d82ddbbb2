#include "files/image_file.hpp"

#include "files/local_files.hpp"

#include <filesystem>
#include <system_error>

namespace velbrook::host {

namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// An SVG text: optional byte-order mark and blanks, then markup (an XML
// declaration, a comment or the element itself), with the element early on.
bool looks_like_svg(std::string_view bytes) {
  constexpr std::size_t kLookAhead = 4096;
  std::string_view head = bytes.substr(0, kLookAhead);
  if (starts_with(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '<' && head.find("<svg") != std::string_view::npos;
}

}  // namespace

Result<std::string> read_regular_file(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(utf8_path(path), error);
  // Only a regular file is read: a device or a pipe behind an image's name
  // could block the read or never end it.
  if (!error && status.type() != std::filesystem::file_type::regular &&
      status.type() != std::filesystem::file_type::directory)
    return fail("Not a regular file");
  return read_whole_file(path);
}

bool content_is(std::string_view media_type, std::string_view bytes) {
  if (media_type == "image/png") return starts_with(bytes, "\x89PNG\r\n\x1A\n");
  if (media_type == "image/jpeg") return starts_with(bytes, "\xFF\xD8\xFF");
  if (media_type == "image/gif") return starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a");
  if (media_type == "image/webp")
    return bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP";
  if (media_type == "image/bmp") return starts_with(bytes, "BM");
  if (media_type == "image/svg+xml") return looks_like_svg(bytes);
  return false;
}

}  // namespace velbrook::host
