#pragma once
// Other programs' top-level windows: enumeration in Z order, the properties
// that decide whether a window is a chat window, its rectangle, and bringing
// it to the front. Handles are the platform's native window ids.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velbrook::platform {

using WindowHandle = std::uint64_t;

// A window's outer rectangle in physical screen pixels, frame included.
struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// The executable image of a window's process. (No member is called Status,
// Bool or None: Xlib defines those as macros.)
struct ProcessImage {
  enum class Outcome {
    Ok,           // `path` holds the image path
    OpenFailed,   // the process could not be opened for querying; `open_error` says why
    QueryFailed,  // the process was opened but its image path could not be read
  };
  Outcome status = Outcome::QueryFailed;
  std::u16string path;
  std::string open_error;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Top-level windows, topmost first. A failed enumeration yields what it gathered.
  virtual std::vector<WindowHandle> top_level_windows() = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  // None when the window has no parent / no owner.
  virtual std::optional<WindowHandle> parent(WindowHandle window) = 0;
  virtual std::optional<WindowHandle> owner(WindowHandle window) = 0;
  // The title in UTF-16 units as the platform holds it; empty when there is none.
  virtual std::u16string title(WindowHandle window) = 0;
  virtual ProcessImage process_image(WindowHandle window) = 0;
  // The id of the process that owns the window; none when the window names
  // no process or the handle names no window.
  virtual std::optional<std::uint64_t> process_id(WindowHandle window) = 0;
  // None when no window is in front.
  virtual std::optional<WindowHandle> foreground_window() = 0;
  // None when the handle names no window.
  virtual std::optional<ScreenRect> outer_rect(WindowHandle window) = 0;
  // Asks for the window to become the foreground window; false when the
  // request was refused or the handle names no window. The window may take a
  // moment to come to the front: wait_for_input_focus.
  virtual bool bring_to_front(WindowHandle window) = 0;
  // True when the window is the foreground window and holds the keyboard focus.
  virtual bool has_input_focus(WindowHandle window) = 0;
  // Blocks the calling thread until has_input_focus(window) holds, the window
  // is gone, or `bound` has gone by; true in the first case. It asks nothing
  // of the window manager itself: it waits for its answer to bring_to_front.
  virtual bool wait_for_input_focus(WindowHandle window, std::chrono::milliseconds bound) = 0;
  // Keeps our own top-level window `own` stacked above `chat` (none: no
  // longer), through the window manager's stacking rules, and raises it
  // above `chat` now, without moving the focus. False where the platform
  // cannot.
  virtual bool keep_above(WindowHandle own, std::optional<WindowHandle> chat) = 0;
};

}  // namespace velbrook::platform
