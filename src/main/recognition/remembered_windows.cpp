#include "recognition/remembered_windows.hpp"

#include "host_state.hpp"

namespace velbrook::host {

KnownWindows& known_windows() {
  static KnownWindows known;
  return known;
}

void remember_window(framework::App& app, std::uint64_t hwnd) {
  const auto identity = read_identity(host_platform(app).windows(), hwnd);
  if (!identity) return;
  const auto dropped = known_windows().record(*identity);
  if (auto watch = app.state<RememberedWindowsWatch>()) {
    watch->watch(hwnd);
    if (dropped) watch->unwatch(*dropped);
  }
}

}  // namespace velbrook::host
