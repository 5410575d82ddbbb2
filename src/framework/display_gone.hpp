#pragma once
// What a quit does differently once the connection to the display has
// broken (the builder hears of it from Qt): nothing is painted any more
// (paint_guard.hpp), it no longer waits for dialogs to close but takes them
// off their windows, and after the event loop it runs only the tasks posted
// to the main thread, processing no events, which would let Qt's X11 plug-in
// end the process over the broken connection. One display per process.
#include <functional>

namespace velbrook::framework {

// Tells, at any moment, whether the connection has broken.
void set_display_probe(std::function<bool()> broken);
// The connection has broken: from now on the display counts as gone.
void display_has_gone();
bool display_gone();

}  // namespace velbrook::framework
