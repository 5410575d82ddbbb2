// A display connection of the X11 backend that breaks under the program: the
// process goes on, and every request made on it afterwards still finds room
// in the connection's buffer, however many there are. A library that builds
// its requests itself (the GL library does) writes through what the buffer
// hands out without a check.
// Needs DISPLAY.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include "platform/x11/x11_error_trap.hpp"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <sys/socket.h>

#include <cstdlib>

namespace {

using namespace velbrook::platform::x11;

// One request as an extension library makes it: room from the buffer, the
// request written into it, then the connection's after-request handler.
bool queue_a_request(Display* dpy) {
  LockDisplay(dpy);
  auto* req = static_cast<xReq*>(_XGetRequest(dpy, X_GetInputFocus, SIZEOF(xReq)));
  if (req) req->data = 0;
  UnlockDisplay(dpy);
  SyncHandle();
  return req != nullptr;
}

TEST(X11DisplayLoss, RequestsOnABrokenConnectionAlwaysFindRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  survive_io_errors(display);

  // The server's end of the connection gone, as when the server ends.
  ASSERT_EQ(shutdown(ConnectionNumber(display), SHUT_RDWR), 0);
  XSync(display, False);
  ASSERT_TRUE(display->flags & XlibDisplayIOError) << "the connection is seen as broken";

  // Far more than the buffer holds: a broken connection never empties it by sending.
  const int requests = 4 * static_cast<int>((display->bufmax - display->buffer) / SIZEOF(xReq));
  int refused = 0;
  for (int i = 0; i < requests; ++i)
    if (!queue_a_request(display)) ++refused;
  EXPECT_EQ(refused, 0) << "of " << requests << " requests";

  XCloseDisplay(display);
}

}  // namespace
