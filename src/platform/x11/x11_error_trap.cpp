#include "x11_error_trap.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace velbrook::platform::x11 {

namespace {

// The handler runs on whichever thread reads the failed request's reply,
// while the connection is in use by that thread only; the table is shared by
// every connection and so has a lock of its own.
std::mutex g_table_mutex;
std::map<Display*, int> g_first_error;  // watched connections only
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  {
    std::lock_guard lock(g_table_mutex);
    auto it = g_first_error.find(display);
    if (it != g_first_error.end()) {
      if (it->second == 0) it->second = event->error_code;
      return 0;
    }
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

int take_recorded(Display* display) {
  std::lock_guard lock(g_table_mutex);
  auto it = g_first_error.find(display);
  return it == g_first_error.end() ? 0 : std::exchange(it->second, 0);
}

}  // namespace

void watch_errors(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
  survive_io_errors(display);
  std::lock_guard lock(g_table_mutex);
  g_first_error[display] = 0;
}

void unwatch_errors(Display* display) {
  std::lock_guard lock(g_table_mutex);
  g_first_error.erase(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) { take_error(); }

ErrorTrap::~ErrorTrap() { take_error(); }

int ErrorTrap::take_error() {
  if (!display_) return 0;
  XSync(display_, False);
  return take_recorded(display_);
}

}  // namespace velbrook::platform::x11
