#include "platform/x11/x11_error_trap.hpp"

#include <map>
#include <mutex>
#include <utility>

// Last, and its helper macros let go of: Xlib's header for extension writers
// (the per-connection error converters) defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace velbrook::platform::x11 {

namespace {

// Xlib turns each error of a connection into an XErrorEvent through that
// connection's own table of converters, one per error code, before it calls
// the process's one error handler; a converter that answers False ends the
// error there. Ours record the error instead, so that no error of our
// connections ever reaches the handler, which other libraries in the process
// (the GL driver, the web engine) set, some for a moment and from any thread.
//
// The converter runs on whichever thread reads the failed request's reply,
// with the connection locked; the table is shared by every connection and so
// has a lock of its own.
std::mutex g_table_mutex;
std::map<Display*, int> g_first_error;  // watched connections only

Bool record_error(Display* display, XErrorEvent* event, xError*) {
  std::lock_guard lock(g_table_mutex);
  auto it = g_first_error.find(display);
  if (it == g_first_error.end()) return True;  // no longer watched: Xlib's usual way
  if (it->second == 0) it->second = event->error_code;
  return False;
}

int take_recorded(Display* display) {
  std::lock_guard lock(g_table_mutex);
  auto it = g_first_error.find(display);
  return it == g_first_error.end() ? 0 : std::exchange(it->second, 0);
}

// Error codes are one byte; 0 is not an error.
constexpr int kFirstErrorCode = 1;
constexpr int kLastErrorCode = 255;

}  // namespace

void watch_errors(Display* display) {
  {
    std::lock_guard lock(g_table_mutex);
    g_first_error[display] = 0;
  }
  for (int code = kFirstErrorCode; code <= kLastErrorCode; ++code) XESetWireToError(display, code, record_error);
  survive_io_errors(display);
}

void unwatch_errors(Display* display) {
  // A null converter puts back Xlib's default one.
  for (int code = kFirstErrorCode; code <= kLastErrorCode; ++code) XESetWireToError(display, code, nullptr);
  std::lock_guard lock(g_table_mutex);
  g_first_error.erase(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) { take_error(); }

ErrorTrap::~ErrorTrap() { take_error(); }

int ErrorTrap::take_error() {
  if (!display_) return 0;
  // The server answers in order: once the last request sent has been
  // answered (it had a reply), every error before it has been read too, and
  // a sync would only cost one more round trip.
  if (LastKnownRequestProcessed(display_) != NextRequest(display_) - 1) XSync(display_, False);
  return take_recorded(display_);
}

}  // namespace velbrook::platform::x11
