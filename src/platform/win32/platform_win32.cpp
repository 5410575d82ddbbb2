// The Windows backend of the platform layer.
#include "platform/platform.hpp"
#include "platform/win32/clipboard_win32.hpp"
#include "platform/win32/keyboard_win32.hpp"
#include "platform/win32/window_system_win32.hpp"

namespace velbrook::platform {

namespace {
class Win32Platform : public Platform {
 public:
  WindowSystem& windows() override { return windows_; }
  Clipboard& clipboard() override { return clipboard_; }
  Result<std::unique_ptr<KeyInjector>> create_key_injector() override {
    return std::unique_ptr<KeyInjector>(std::make_unique<win32::Win32KeyInjector>());
  }
  // Foreground changes reach another process only through an event hook with
  // a message loop of its own: the pages look for themselves from time to time.
  std::unique_ptr<WindowWatch> watch_windows(WindowWatch::Listener) override { return nullptr; }

 private:
  win32::Win32WindowSystem windows_;
  win32::Win32Clipboard clipboard_;
};
}  // namespace

std::unique_ptr<Platform> create_platform() { return std::make_unique<Win32Platform>(); }

}  // namespace velbrook::platform
