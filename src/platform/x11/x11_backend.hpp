#pragma once
// The pieces of the X11 backend, each built in its own translation unit:
// Xlib for windows and keys, Qt for the clipboard. This header includes
// neither, so either side may use it.
#include "platform/platform.hpp"

#include <memory>

namespace velbrook::platform::x11 {

// The backend's own connection to the X server (not Qt's), shared by the
// window queries and the keyboard simulators.
class Connection;

std::shared_ptr<Connection> open_connection();
std::unique_ptr<WindowSystem> make_window_system(std::shared_ptr<Connection> connection);
Result<std::unique_ptr<KeyInjector>> make_key_injector(const std::shared_ptr<Connection>& connection);
// The window manager's news, on a connection of its own; none without a display.
std::unique_ptr<WindowWatch> make_window_watch(WindowWatch::Listener listener);
// The host's Qt clipboard, written on the application's main thread.
std::unique_ptr<Clipboard> make_qt_clipboard();

}  // namespace velbrook::platform::x11
