#pragma once
// The window-event handler of every window.
#include "framework/app.hpp"

namespace velbrook::host {

// On a close request: saves the state of all windows and hides the window;
// the close then goes on. Every other event is passed over.
void handle_window_event(framework::WebWindow& window, const framework::WindowEvent& event);

}  // namespace velbrook::host
