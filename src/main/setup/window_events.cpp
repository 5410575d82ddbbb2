/*
 * Turns each window's close request into a save of all window states, followed by hiding that
 * window.
 */
#include "main/setup/window_events.hpp"

#include "main/setup/window_state.hpp"

#include "framework/web_window.hpp"

#include <iostream>

namespace velbrook::host {

void handle_window_event(framework::WebWindow& window, const framework::WindowEvent& event) {
  if (event.kind != framework::WindowEventKind::CloseRequested) return;
  if (auto saved = save_window_state(window.app()); !saved)
    std::cerr << "Failed to save window state: " << saved.error() << std::endl;
  // Hidden even when the save failed; the failure is only reported.
  window.hide();
}

}  // namespace velbrook::host
