/*
 * Creates the tray icon with a fixed id and a four-entry menu whose item ids are the strings the
 * menu handler compares, and routes icon clicks and menu picks to the main-window helpers.
 */
#include "main/setup/tray.hpp"

#include "main/setup/main_window.hpp"

#include "framework/tray_icon.hpp"

namespace velbrook::host {

using framework::TrayMenuEntry;

Result<void> create_tray(framework::App& app) {
  framework::TrayIconOptions options;
  options.id = kTrayId;
  options.menu = {TrayMenuEntry::item("show", "Show"), TrayMenuEntry::item("hide", "Hide"), TrayMenuEntry::separator(),
                  TrayMenuEntry::item("quit", "Quit")};
  auto tray = framework::TrayIcon::create(app, std::move(options));
  if (!tray) return fail(tray.error());
  // Stored with the application, so the icon outlives this call.
  app.manage(tray.value());
  return {};
}

void handle_tray_icon_event(framework::App& app, const framework::TrayIconEvent& event) {
  if (event.kind == framework::TrayIconEvent::Kind::Click && event.button == framework::MouseButton::Left &&
      event.state == framework::MouseButtonState::Up)
    show_main_window(app);
}

void handle_tray_menu_event(framework::App& app, const framework::TrayMenuEvent& event) {
  // Any id other than these three is ignored.
  if (event.id == "quit") {
    app.quit(0);  // its step saves the window state (save_window_state_on_quit)
  } else if (event.id == "show") {
    show_main_window(app);
  } else if (event.id == "hide") {
    hide_main_window(app);
  }
}

}  // namespace velbrook::host
