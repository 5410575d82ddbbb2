#pragma once
// The chat windows' rectangles as the last news of their moves told them to
// the page. The position step that follows such a news asks to dock beside
// that very rectangle, read from the X server a moment before: it is taken
// from here instead of being read again. Event-loop thread.
#include "main/recognition/window_recognition.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace velbrook::host {

class ToldRects {
 public:
  void told(std::uint64_t hwnd, const WindowRect& rect) { rects_[hwnd] = rect; }
  void forget(std::uint64_t hwnd) { rects_.erase(hwnd); }
  // The rectangle last told of `hwnd`, when its right edge, its top and its
  // height are these; none otherwise (the caller then reads it).
  std::optional<WindowRect> matching(std::uint64_t hwnd, std::int32_t right, std::int32_t top,
                                     std::int32_t height) const;

 private:
  std::map<std::uint64_t, WindowRect> rects_;
};

// The one store of the process, shared by the news and the position step.
ToldRects& told_rects();

}  // namespace velbrook::host
