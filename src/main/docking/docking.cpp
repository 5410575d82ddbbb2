#include "docking/docking.hpp"

namespace velbrook::host {

ScreenPoint attach_position(const WindowRect& chat_window) { return {chat_window.right, chat_window.top}; }

ScreenPoint centred_position(const MonitorArea& monitor, ScreenSize window) {
  const auto x = static_cast<std::int64_t>(monitor.x) +
                 (static_cast<std::int64_t>(monitor.width) - static_cast<std::int64_t>(window.width)) / 2;
  const auto y = static_cast<std::int64_t>(monitor.y) +
                 (static_cast<std::int64_t>(monitor.height) - static_cast<std::int64_t>(window.height)) / 2;
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

ScreenSize docked_size(ScreenSize current, std::int32_t width, std::int32_t height) {
  return {width > 0 ? static_cast<std::uint32_t>(width) : current.width,
          height > 0 ? static_cast<std::uint32_t>(height) : current.height};
}

}  // namespace velbrook::host
