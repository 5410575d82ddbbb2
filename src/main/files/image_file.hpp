#pragma once
// Image files named by the pages: read only from a regular file (a link is
// followed only to one), and taken as an image only when the first bytes
// are those of the type the name claims.
#include "core/result.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace velbrook::host {

// How many first bytes decide whether a file is an image.
inline constexpr std::size_t kImageHeadBytes = 4096;

// The whole file when the path (links followed) is a regular file within the
// image limit whose first bytes `is_image` accepts; the rest is read only
// then. Else "Failed to read image file: <why>" (a folder: the system's "Is a
// directory"; a device, a pipe, a socket: "Not a regular file"; "File is too
// large: ..."), or `not_image` when the first bytes were refused.
Result<std::string> read_image_file(const std::string& path, const std::function<bool(std::string_view)>& is_image,
                                    const std::string& not_image);

// Whether `bytes` begin as an image of `media_type` does: PNG, JPEG, GIF,
// WebP and BMP by their signatures; SVG by an <svg element near the start
// of a text that begins with markup.
bool content_is(std::string_view media_type, std::string_view bytes);
// Whether `bytes` begin as an image of any supported type.
bool content_is_image(std::string_view bytes);

}  // namespace velbrook::host
