#include "platform/display_loss.hpp"

#include "platform/x11/x11_error_trap.hpp"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // the display's request buffer
#include <xcb/xcb.h>

#include <cstdio>

namespace velbrook::platform {

namespace x11 {

namespace {

// The library marks the connection as broken before it calls these; every
// later call on it returns at once. Returning lets the caller go on.
int on_broken_connection(Display* display) {
  std::fprintf(stderr, "X connection to %s broken\n", DisplayString(display));
  return 0;
}

// A broken connection sends nothing, and the library no longer makes room
// in its request buffer either: on a connection that Qt shares through xcb
// the buffer has no room at all whenever xcb holds the socket, and a full
// one is never emptied. A request then comes back as NULL, which the GL
// library writes through (measured: a crash in glXDestroyContext while a
// window was destroyed in the quit after the display had gone). So every
// request on a broken connection finds room, and what it queues is dropped.
xReq no_request{};  // the last request when none is queued, as the library's own
void make_room(Display* display) {
  display->bufptr = display->buffer;
  if (display->bufmax < display->buffer + BUFSIZE) display->bufmax = display->buffer + BUFSIZE;  // never smaller
  display->last_req = reinterpret_cast<char*>(&no_request);
}

int drop_unsent_requests(Display* display) {
  LockDisplay(display);
  make_room(display);
  UnlockDisplay(display);
  return 0;
}

// Before it calls the handlers the library takes the display's user lock
// (XLockDisplay), for the process's exit; a handler that returns has to give
// it back, or every other thread's next call on the display waits for it for
// ever (measured: the web engine's GPU thread in GLX, and our window watch's
// connection, so that the quit never ended).
void keep_running(Display* display, void*) {
  XUnlockDisplay(display);
  drop_unsent_requests(display);
  XSetAfterFunction(display, drop_unsent_requests);
}

}  // namespace

// The first handler is process-wide and replaces the one Qt installs with its
// connection (which ends the process); the second is per connection.
void survive_io_errors(Display* display) {
  XSetIOErrorHandler(on_broken_connection);
  XSetIOErrorExitHandler(display, keep_running, nullptr);
}

}  // namespace x11

void keep_running_on_display_loss(void* qt_display) {
  if (qt_display) x11::survive_io_errors(static_cast<Display*>(qt_display));
}

bool display_connection_broken(void* qt_connection) {
  return qt_connection && xcb_connection_has_error(static_cast<xcb_connection_t*>(qt_connection)) != 0;
}

}  // namespace velbrook::platform
