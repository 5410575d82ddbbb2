/*
 * Wraps the window-state service for restoring at start-up and saving on close or quit, always
 * with every state flag; each call looks the service up by name and fails with the same text when
 * it is not registered.
 */
#include "main/setup/window_state.hpp"

#include "framework/plugins/window_state_plugin.hpp"

#include <iostream>

namespace velbrook::host {

namespace {
framework::WindowStatePlugin* service(framework::App& app) {
  return app.plugins().find_as<framework::WindowStatePlugin>("window-state");
}
}  // namespace

Result<void> restore_window_state(framework::App& app, framework::WebWindow& window) {
  auto* plugin = service(app);
  if (!plugin) return fail("the window-state service is not registered");
  return plugin->restore_state(window, framework::state_flags::kAll);
}

void save_window_state_on_quit(framework::App& app) {
  // With no window open there is nothing new: each window's state was saved
  // at its close request.
  if (app.windows().empty()) return;
  // Reached only with at least one window open; a failure is printed, not returned, as the quit
  // step returns nothing.
  if (auto saved = save_window_state(app); !saved)
    std::cerr << "Failed to save window state on quit: " << saved.error() << std::endl;
}

Result<void> save_window_state(framework::App& app) {
  auto* plugin = service(app);
  if (!plugin) return fail("the window-state service is not registered");
  return plugin->save_window_state(app, framework::state_flags::kAll);
}

}  // namespace velbrook::host
