#pragma once
// The host's use of the window-state service: every part of the state, for
// every window.
#include "framework/app.hpp"
#include "core/result.hpp"

namespace velbrook::host {

Result<void> restore_window_state(framework::App& app, framework::WebWindow& window);
Result<void> save_window_state(framework::App& app);
// The quit's step: saves the state of the windows still open, or reports
// "Failed to save window state on quit: " and the cause on standard error.
void save_window_state_on_quit(framework::App& app);

}  // namespace velbrook::host
