/*
 * Screen geometry for placing the host window: beside a chat window, centred on a monitor, or
 * clamped into a work area. Coordinates are signed 32-bit and sizes unsigned 32-bit, so the
 * arithmetic is done in 64 bits and narrowed only at the end; this keeps a negative offset from
 * wrapping.
 */
#include "main/docking/docking.hpp"

#include <algorithm>

namespace velbrook::host {

ScreenPoint attach_position(const WindowRect& chat_window) { return {chat_window.right, chat_window.top}; }

ScreenPoint centred_position(const MonitorArea& monitor, ScreenSize window) {
  // With x = 0, width 1920 and a 400-wide window, x = 760; a window wider than the monitor gives a
  // negative offset.
  const auto x = static_cast<std::int64_t>(monitor.x) +
                 (static_cast<std::int64_t>(monitor.width) - static_cast<std::int64_t>(window.width)) / 2;
  const auto y = static_cast<std::int64_t>(monitor.y) +
                 (static_cast<std::int64_t>(monitor.height) - static_cast<std::int64_t>(window.height)) / 2;
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// A non-positive width or height keeps the current one: (800×600, 0, 700) gives 800×700.
ScreenSize docked_size(ScreenSize current, std::int32_t width, std::int32_t height) {
  return {width > 0 ? static_cast<std::uint32_t>(width) : current.width,
          height > 0 ? static_cast<std::uint32_t>(height) : current.height};
}

ScreenPlace keep_inside(const MonitorArea& work_area, ScreenPoint wanted, ScreenSize size) {
  // The size is shrunk to the work area first, so that right ≥ left and bottom ≥ top, as
  // std::clamp requires.
  const ScreenSize fitted{std::min(size.width, work_area.width), std::min(size.height, work_area.height)};
  const std::int64_t left = work_area.x;
  const std::int64_t top = work_area.y;
  const std::int64_t right = left + work_area.width - fitted.width;    // the last x that keeps it whole
  const std::int64_t bottom = top + work_area.height - fitted.height;  // the last y
  // Area 0..1920 with width 400 and wanted x 1800 gives right 1520, so x = 1520.
  const auto x = std::clamp<std::int64_t>(wanted.x, left, right);
  const auto y = std::clamp<std::int64_t>(wanted.y, top, bottom);
  return {{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, fitted};
}

DockPlace dock_beside(const MonitorArea& work_area, const WindowRect& chat, ScreenSize size) {
  const std::int64_t width = std::min(size.width, work_area.width);
  const std::int64_t area_left = work_area.x;
  const std::int64_t area_right = area_left + work_area.width;
  // Area 0..1920, chat 1000..1700 and width 400: 2100 overflows the right edge, and 600 ≥ 0, so
  // the window docks left at x 600.
  if (chat.right + width <= area_right) return {keep_inside(work_area, {chat.right, chat.top}, size), DockSide::Right};
  if (chat.left - width >= area_left) {
    const ScreenPoint left{static_cast<std::int32_t>(chat.left - width), chat.top};
    return {keep_inside(work_area, left, size), DockSide::Left};
  }
  // The title bars of both desktops hold their window buttons at the right:
  // over the chat window's left side they stay free.
  return {keep_inside(work_area, {work_area.x, chat.top}, size), DockSide::Over};
}

}  // namespace velbrook::host
