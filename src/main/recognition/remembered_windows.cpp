/*
 * Keeps the process-wide KnownWindows and records windows into it, keeping an optional watch in
 * step: each recorded handle is watched, and a handle the record evicts is unwatched.
 */
#include "main/recognition/remembered_windows.hpp"

#include "main/host_state.hpp"

namespace velbrook::host {

KnownWindows& known_windows() {
  static KnownWindows known;
  return known;
}

void remember_window(platform::WindowSystem& windows, KnownWindows& known, RememberedWindowsWatch* watch,
                     std::uint64_t hwnd) {
  const auto identity = read_identity(windows, hwnd);
  // An unreadable identity returns before anything is recorded or watched.
  if (!identity) return;
  const auto dropped = known.record(*identity);
  if (watch) {
    watch->watch(hwnd);
    if (dropped) watch->unwatch(*dropped);
  }
}

void remember_window(framework::App& app, std::uint64_t hwnd) {
  remember_window(host_platform(app).windows(), known_windows(), app.state<RememberedWindowsWatch>().get(), hwnd);
}

}  // namespace velbrook::host
