#pragma once
// What the window manager does, as it happens: the foreground window
// changes, a watched window moves, resizes or is unmapped, a watched window
// is destroyed. A backend without such news has no watch; its users then
// look for themselves from time to time.
#include "platform/window_system.hpp"

#include <functional>

namespace velbrook::platform {

struct WindowChange {
  enum class Kind {
    FrontChanged,  // `window` is the new foreground window (0: none)
    Moved,         // `window` or its frame moved, resized, was hidden or
                   // restacked, or it was maximised or restored
    Gone,          // `window` was destroyed
  };
  Kind kind = Kind::FrontChanged;
  WindowHandle window = 0;
};

class WindowWatch {
 public:
  // Runs on the watch's own thread; only the Gone that watch() reports at
  // once runs on the thread that called watch().
  using Listener = std::function<void(const WindowChange&)>;
  virtual ~WindowWatch() = default;
  // Reports Moved and Gone of `window` from now on; a window that is gone
  // already is reported Gone at once.
  virtual void watch(WindowHandle window) = 0;
  virtual void unwatch(WindowHandle window) = 0;
};

}  // namespace velbrook::platform
