#pragma once
// The platform layer as one bundle: what only the operating system can do to
// other programs' windows. The host gets the real backend from
// create_platform(), once, on the main thread; tests hand the portable code
// a fake instead. Threads: window and key calls go through the backend's own
// connection to the window system, one call at a time, from whichever thread
// makes them; clipboard writes are carried out on the main thread, which
// owns the clipboard.
#include "platform/clipboard.hpp"
#include "platform/keyboard.hpp"
#include "platform/window_system.hpp"
#include "platform/window_watch.hpp"

#include "core/result.hpp"

#include <memory>

namespace velbrook::platform {

class Platform {
 public:
  virtual ~Platform() = default;
  virtual WindowSystem& windows() = 0;
  virtual Clipboard& clipboard() = 0;
  // A fresh keyboard simulator; the error is the cause text.
  virtual Result<std::unique_ptr<KeyInjector>> create_key_injector() = 0;
  // A watch on the window manager that calls `listener` on a thread of its
  // own; none where the platform gives no such news (or has no display).
  virtual std::unique_ptr<WindowWatch> watch_windows(WindowWatch::Listener listener) = 0;
};

// The backend of the platform this program was built for.
std::unique_ptr<Platform> create_platform();

}  // namespace velbrook::platform
