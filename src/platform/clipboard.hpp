#pragma once
// The system clipboard, as a chat program reads it. Every write replaces the
// whole content; writes are serialised by the backend. Errors are the cause
// texts, which the callers put behind their own phrase.
#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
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

  // How many times other programs have fetched the content written here, so
  // far; none where the backend cannot see it (on Windows the system serves
  // the data). On X11 the host serves every request for it itself.
  virtual std::optional<std::uint64_t> fetch_count() = 0;
  // Blocks the calling thread until fetch_count() has passed `seen` and that
  // fetch has been answered, or until `bound` has gone by; true in the first
  // case. Never true where fetch_count() is none.
  virtual bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) = 0;
  // True while the content last written here is still the clipboard's: no
  // other program (a clipboard manager) has taken the clipboard over since.
  // False where the backend cannot tell (it sees no fetches either).
  virtual bool still_owned() = 0;
};

}  // namespace velbrook::platform
