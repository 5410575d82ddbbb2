#pragma once
// When the display server goes away (a logout, a display server that ended),
// the X library ends the process from whichever call notices it first. From
// keep_running_on_display_loss() on, a broken connection makes the calls on
// it fail instead, for Qt's connection (passed in) and for the backend's own,
// so that the program can still save and end in order.
namespace velbrook::platform {

// `qt_display`: the display connection of Qt's X11 plug-in, or null.
void keep_running_on_display_loss(void* qt_display);

// Whether Qt's connection to the display (its xcb connection) has broken.
bool display_connection_broken(void* qt_connection);

}  // namespace velbrook::platform
