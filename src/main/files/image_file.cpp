/*
 * Reads image files and checks their leading bytes: read_image_file hands the caller's test to the
 * local reader, content_is matches one media type, and content_is_image tries each supported type
 * in turn.
 */
#include "main/files/image_file.hpp"

#include "main/files/local_files.hpp"

namespace velbrook::host {

namespace {

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// An SVG text: optional byte-order mark and blanks, then markup (an XML
// declaration, a comment or the element itself), with the element early on.
bool looks_like_svg(std::string_view bytes) {
  constexpr std::size_t kLookAhead = 4096;
  std::string_view head = bytes.substr(0, kLookAhead);
  // A UTF-8 byte-order mark is skipped before looking for the first non-blank character.
  if (starts_with(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::size_t first = head.find_first_not_of(" \t\r\n");
  // Both the opening bracket and an <svg tag must lie within the first 4096 bytes, so a text such
  // as <?xml ...><svg passes.
  return first != std::string_view::npos && head[first] == '<' && head.find("<svg") != std::string_view::npos;
}

}  // namespace

Result<std::string> read_image_file(const std::string& path, const std::function<bool(std::string_view)>& is_image,
                                    const std::string& not_image) {
  auto read = read_local_file(path, kImageFileLimit, kImageHeadBytes, is_image);
  // A refused head is checked before a read error, so the caller's own message wins over the read
  // failure.
  if (read.content_refused) return fail(not_image);
  if (!read.bytes) return fail("Failed to read image file: " + read.bytes.error());
  return std::move(read.bytes.value());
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

bool content_is_image(std::string_view bytes) {
  for (std::string_view type : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp", "image/svg+xml"})
    if (content_is(type, bytes)) return true;
  return false;
}

}  // namespace velbrook::host
