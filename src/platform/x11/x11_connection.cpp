#include "platform/x11/x11_connection.hpp"

#include <X11/Xatom.h>

namespace velbrook::platform::x11 {

Connection::Connection() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  watch_errors(display_);
  ErrorTrap trap(display_);
  root_ = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  time_window_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                               &attributes);
}

Connection::~Connection() {
  if (!display_) return;
  {
    ErrorTrap trap(display_);
    if (time_window_) XDestroyWindow(display_, time_window_);
  }
  unwatch_errors(display_);
  XCloseDisplay(display_);
}

Atom Connection::atom(const char* name) { return XInternAtom(display_, name, False); }

// Reads a property of the given type and format; `use` sees its items only
// when the property has exactly that type and format. A window that names
// nothing reads as a missing property (its error stays in the operation's trap).
template <class Use>
void Connection::read_property(Window window, const char* name, Atom type, int wanted_format, Use use) {
  Atom actual_type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display_, window, atom(name), 0, 1 << 16, False, type, &actual_type, &format,
                                        &count, &remaining, &data);
  if (status == Success && data && format == wanted_format && actual_type == type) use(data, count);
  if (data) XFree(data);
}

std::vector<unsigned long> Connection::property32(Window window, const char* name, Atom type) {
  std::vector<unsigned long> values;
  read_property(window, name, type, 32, [&](const unsigned char* data, unsigned long count) {
    // Format 32 arrives as an array of longs, whatever their width.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  });
  return values;
}

std::optional<std::string> Connection::property_bytes(Window window, const char* name, Atom type) {
  std::optional<std::string> out;
  read_property(window, name, type, 8, [&](const unsigned char* data, unsigned long count) {
    out = std::string(reinterpret_cast<const char*>(data), count);
  });
  return out;
}

Time Connection::server_time() {
  // A zero-length append to a property of our own window makes the server
  // send a PropertyNotify that carries its current time.
  const Atom stamp = atom("_VELBROOK_TIMESTAMP");
  XChangeProperty(display_, time_window_, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display_, time_window_, PropertyChangeMask, &event);
  return event.xproperty.time;
}

int Connection::queued_events() {
  std::lock_guard lock(mutex_);
  return XEventsQueued(display_, QueuedAlready);
}

std::shared_ptr<Connection> open_connection() { return std::make_shared<Connection>(); }

}  // namespace velbrook::platform::x11
