#pragma once
// The system clipboard, as a chat program reads it. Every write replaces the
// whole content; writes are serialised by the backend. Errors are the cause
// texts, which the callers put behind their own phrase.
#include "core/result.hpp"

#include <string>
#include <vector>

namespace velbrook::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // A UTF-8 text.
  virtual Result<void> write_text(const std::string& text) = 0;
  // A list of files (paths as given; the backend may make them absolute).
  virtual Result<void> write_files(const std::vector<std::string>& paths) = 0;
  // An image given as its encoded bytes; the format is recognised from the
  // content. The image is decoded before the clipboard is touched, so an
  // undecodable image leaves the previous content in place. It is offered as
  // a PNG file and as a bitmap.
  virtual Result<void> write_image(const std::string& encoded) = 0;
};

}  // namespace velbrook::platform
