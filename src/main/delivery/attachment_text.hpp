#pragma once
// A phrase's text as the host delivers it: the message, and the attached
// files on lines of their own that begin with "file://".
#include "core/text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace velbrook::host {

struct SplitText {
  std::string text_content;             // the message; empty when there is none
  std::vector<std::string> file_paths;  // in the order of their lines
};

// Blank lines are dropped; message lines keep their own blanks and are
// joined by line feeds; an attachment line's path is taken unchanged.
SplitText split_text_and_files(const std::string& text);

// True for the extensions jpg, jpeg, png and bmp, in any case.
bool is_image_file(const std::string& path);

// Named here as well for the callers of the attachment code.
using velbrook::lower_extension;

// The text without white space (as Unicode defines it) at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace velbrook::host
