/*
 * Declares the Win32 WindowSystem: a class with no state of its own whose methods turn the 64-bit
 * handles back into HWNDs and ask the Win32 window functions directly.
 */
#pragma once
// Top-level windows through the Win32 window functions.
#include "platform/window_system.hpp"

namespace velbrook::platform::win32 {

class Win32WindowSystem : public WindowSystem {
 public:
  std::vector<WindowHandle> top_level_windows() override;
  bool is_visible(WindowHandle window) override;
  std::optional<WindowHandle> parent(WindowHandle window) override;
  std::optional<WindowHandle> owner(WindowHandle window) override;
  std::u16string title(WindowHandle window) override;
  ProcessImage process_image(WindowHandle window) override;
  std::optional<std::uint64_t> process_id(WindowHandle window) override;
  std::optional<WindowHandle> foreground_window() override;
  std::optional<ScreenRect> outer_rect(WindowHandle window) override;
  bool bring_to_front(WindowHandle window) override;
  bool has_input_focus(WindowHandle window) override;
  // Polls has_input_focus every 10 ms rather than waiting on an event, and stops early once the
  // window is gone.
  bool wait_for_input_focus(WindowHandle window, std::chrono::milliseconds bound) override;
  // Returns false here: the docked window keeps its own place in the Z order.
  bool keep_above(WindowHandle own, std::optional<WindowHandle> chat) override;
};

}  // namespace velbrook::platform::win32
