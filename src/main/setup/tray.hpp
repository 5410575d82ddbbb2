#pragma once
// The tray icon "main-tray" with its menu Show / Hide / Quit, and its handlers.
#include "framework/app_builder.hpp"

namespace velbrook::host {

inline constexpr const char* kTrayId = "main-tray";

// Builds the tray icon with the default window icon; it lives as long as the
// application.
Result<void> create_tray(framework::App& app);

// A left click, reported on the button's release, shows the main window;
// every other tray event is passed over.
void handle_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event);

// "show", "hide" and "quit"; "quit" saves the window state and ends the
// process at once with exit code 0.
void handle_tray_menu_event(framework::App& app, const framework::TrayMenuEvent& event);

}  // namespace velbrook::host
