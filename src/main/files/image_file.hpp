#pragma once
// Image files named by the pages: read only from a regular file (a link is
// followed only to one), and taken as an image only when the first bytes
// are those of the type the name claims.
#include "core/result.hpp"

#include <string>
#include <string_view>

namespace velbrook::host {

// The whole file when the path (links followed) is a regular file; a
// folder gives the system's "Is a directory", any other kind of file (a
// device, a pipe, a socket) "Not a regular file".
Result<std::string> read_regular_file(const std::string& path);

// Whether `bytes` begin as an image of `media_type` does: PNG, JPEG, GIF,
// WebP and BMP by their signatures; SVG by an <svg element near the start
// of a text that begins with markup.
bool content_is(std::string_view media_type, std::string_view bytes);

}  // namespace velbrook::host
