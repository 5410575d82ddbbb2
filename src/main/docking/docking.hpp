#pragma once
// The arithmetic of docking the main window beside a chat window and of
// centring it again. Physical screen pixels; a position is the outer
// top-left corner.
#include "main/recognition/window_recognition.hpp"

#include <cstdint>

namespace velbrook::host {

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct ScreenSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The chat window's top-right corner.
ScreenPoint attach_position(const WindowRect& chat_window);
// Centred on the monitor, halves rounded toward zero; a window larger than
// its monitor overhangs both sides equally.
ScreenPoint centred_position(const MonitorArea& monitor, ScreenSize window);
// A requested width or height of 0 keeps the current one (a negative one too).
ScreenSize docked_size(ScreenSize current, std::int32_t width, std::int32_t height);

struct ScreenPlace {
  ScreenPoint position;
  ScreenSize size;
};
// The docked window kept whole inside `work_area` (the usable part of the
// chat window's monitor): no larger than the area, and where the wanted
// place would cut it off, moved just inside, so that with no room at the
// right it stands at the area's right edge, over the chat window.
ScreenPlace keep_inside(const MonitorArea& work_area, ScreenPoint wanted, ScreenSize size);

enum class DockSide {
  Right,  // beside the chat window's right edge
  Left,   // beside its left edge: no room on the right
  Over,   // no room on either side: inside the area, over its left side
};
struct DockPlace {
  ScreenPlace place;
  DockSide side = DockSide::Right;
};
// Where the docked window of `size` goes beside `chat`, top level with the
// chat window's top: at its right edge where the work area has room for the
// whole width, else at its left edge where it has room there, else at the
// area's left edge, over the chat window's left side (its title-bar buttons
// are at the right), kept whole inside the area.
DockPlace dock_beside(const MonitorArea& work_area, const WindowRect& chat, ScreenSize size);

}  // namespace velbrook::host
