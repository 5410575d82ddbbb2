#include "x11_connection.hpp"

#include <X11/Xatom.h>

#include <atomic>

namespace velbrook::platform::x11 {

namespace {

// X errors of this backend's requests are recorded per thread (requests are
// made under the connection's lock, and sync_errors collects them). Errors
// of other connections go to the handler that was there before.
std::atomic<Display*> our_display{nullptr};
XErrorHandler previous_handler = nullptr;
thread_local int pending_error = 0;

int on_x_error(Display* display, XErrorEvent* event) {
  if (display == our_display.load()) {
    if (pending_error == 0) pending_error = event->error_code;
    return 0;
  }
  return previous_handler ? previous_handler(display, event) : 0;
}

}  // namespace

Connection::Connection() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return;
  our_display = display_;
  XErrorHandler before = XSetErrorHandler(on_x_error);
  if (before != on_x_error) previous_handler = before;
  root_ = DefaultRootWindow(display_);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  time_window_ = XCreateWindow(display_, root_, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                               CWEventMask, &attributes);
  XSync(display_, False);
}

Connection::~Connection() {
  if (!display_) return;
  our_display = nullptr;
  if (time_window_) XDestroyWindow(display_, time_window_);
  XCloseDisplay(display_);
}

Atom Connection::atom(const char* name) { return XInternAtom(display_, name, False); }

int Connection::sync_errors() {
  XSync(display_, False);
  return std::exchange(pending_error, 0);
}

// Reads a property of the given type and format; `use` sees its items only
// when the property has exactly that type and format.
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
  sync_errors();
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

std::shared_ptr<Connection> open_connection() { return std::make_shared<Connection>(); }

}  // namespace velbrook::platform::x11
