/*
 * Adds _NET_WM_STATE_SKIP_TASKBAR to a Qt window's _NET_WM_STATE property through Qt's own xcb
 * connection. Both atoms are interned first, then the current state list is read, and the atom is
 * appended only when it is not already there. Nothing is done without an X11 connection or when an
 * atom cannot be interned.
 */
#include "platform/taskbar.hpp"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace velbrook::platform {

namespace {

// Blocks for the server's reply; a failed request gives XCB_ATOM_NONE, which the caller takes as a
// reason to give up.
xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie,
                                                                                             nullptr),
                                                                       &std::free);
  return reply ? reply->atom : XCB_ATOM_NONE;
}

}  // namespace

void hint_skip_taskbar(QWindow& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
  const xcb_atom_t skip = intern(connection, "_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;

  // Qt writes its own states when it maps the window and keeps those it
  // finds, so the hint is added to what is there.
  const auto cookie = xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(connection, cookie,
                                                                                               nullptr),
                                                                        &std::free);
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so for format 32 it is divided by 4 to count atoms: 12 bytes
    // gives 3.
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
      if (atoms[i] == skip) return;
  }
  // Append mode adds the one 32-bit atom after the existing states, and the flush sends the
  // request at once.
  xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
  xcb_flush(connection);
}

}  // namespace velbrook::platform
