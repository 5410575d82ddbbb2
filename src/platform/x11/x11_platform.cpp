// The X11 backend as one platform: EWMH windows, XTest keys, Qt's clipboard.
#include "platform/x11/x11_backend.hpp"

namespace velbrook::platform {

namespace {

class X11Platform : public Platform {
 public:
  X11Platform()
      : connection_(x11::open_connection()),
        windows_(x11::make_window_system(connection_)),
        clipboard_(x11::make_qt_clipboard()) {}

  WindowSystem& windows() override { return *windows_; }
  Clipboard& clipboard() override { return *clipboard_; }
  Result<std::unique_ptr<KeyInjector>> create_key_injector() override { return x11::make_key_injector(connection_); }
  std::unique_ptr<WindowWatch> watch_windows(WindowWatch::Listener listener) override {
    return x11::make_window_watch(std::move(listener));
  }

 private:
  std::shared_ptr<x11::Connection> connection_;
  std::unique_ptr<WindowSystem> windows_;
  std::unique_ptr<Clipboard> clipboard_;
};

}  // namespace

std::unique_ptr<Platform> create_platform() { return std::make_unique<X11Platform>(); }

}  // namespace velbrook::platform
