// A display connection of the X11 backend that breaks under the program: the
// process goes on, and every request made on it afterwards still finds room
// in the connection's buffer, however many there are. A library that builds
// its requests itself (the GL library does) writes through what the buffer
// hands out without a check.
// Needs DISPLAY.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include "platform/x11/x11_error_trap.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <xcb/xcb.h>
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

// Whichever side of the shared connection holds its socket when it breaks:
// Xlib's requests (Xlib) or xcb's, as Qt's calls leave it most of the time.
class X11DisplayLoss : public ::testing::TestWithParam<bool> {};

TEST_P(X11DisplayLoss, RequestsOnABrokenConnectionAlwaysFindRoom) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  survive_io_errors(display);
  XSync(display, False);
  const bool xcb_holds_the_socket = GetParam();
  xcb_connection_t* connection = XGetXCBConnection(display);
  const auto xcb_round_trip = [&] {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  };
  if (xcb_holds_the_socket) xcb_round_trip();

  // The server's end of the connection gone, as when the server ends; xcb
  // sees it first where it holds the socket.
  ASSERT_EQ(shutdown(ConnectionNumber(display), SHUT_RDWR), 0);
  if (xcb_holds_the_socket) xcb_round_trip();
  XSync(display, False);
  ASSERT_TRUE(display->flags & XlibDisplayIOError) << "the connection is seen as broken";

  // Far more than the buffer holds: a broken connection never empties it by sending.
  const int requests = 4 * 16384 / SIZEOF(xReq);
  int refused = 0;
  for (int i = 0; i < requests; ++i)
    if (!queue_a_request(display)) ++refused;
  EXPECT_EQ(refused, 0) << "of " << requests << " requests";

  XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(WhoHoldsTheSocket, X11DisplayLoss, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Xcb" : "Xlib"; });

}  // namespace
