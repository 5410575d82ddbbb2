#pragma once
// Bringing the main window back from the tray or from a second start.
#include "main/main_window_label.hpp"

#include "framework/app.hpp"

#include <string>
#include <vector>

namespace velbrook::host {

// Un-minimises, shows and focuses the main window; without one, nothing.
void show_main_window(framework::App& app);
// Hides the main window; without one, nothing.
void hide_main_window(framework::App& app);

// The hand-over of a second start: its arguments and working folder are not
// used; the main window is un-minimised, shown when hidden, and focused.
void on_second_instance(framework::App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace velbrook::host
