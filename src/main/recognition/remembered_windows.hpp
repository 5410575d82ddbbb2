#pragma once
// The windows handed to the pages (a recognised or an attached chat window):
// the process's one record of their identities, and whatever follows them
// on the window manager's side (docking's watch, when the platform has one).
#include "main/recognition/window_identity.hpp"

#include "framework/app.hpp"

#include <cstdint>

namespace velbrook::host {

// Follows the recorded windows; made by a later feature and kept in the
// application's shared state.
class RememberedWindowsWatch {
 public:
  virtual ~RememberedWindowsWatch() = default;
  virtual void watch(std::uint64_t hwnd) = 0;
  virtual void unwatch(std::uint64_t hwnd) = 0;
};

// The process's one record; any thread.
KnownWindows& known_windows();

// Records the identity of `hwnd` in `known` and has `watch` (if any) follow
// it; a window whose process or image cannot be read is not recorded. Any thread.
void remember_window(platform::WindowSystem& windows, KnownWindows& known, RememberedWindowsWatch* watch,
                     std::uint64_t hwnd);
// The same with the process's record and watch.
void remember_window(framework::App& app, std::uint64_t hwnd);

}  // namespace velbrook::host
