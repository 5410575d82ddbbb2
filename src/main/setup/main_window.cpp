/*
 * Brings the main window, found by its label, back to the screen or hides it; each entry point
 * does nothing when that window is missing, and showing un-minimises first, then shows, then
 * raises and activates.
 */
#include "main/setup/main_window.hpp"

#include "framework/web_window.hpp"

namespace velbrook::host {

namespace {

void unminimize(QWidget& window) {
  // Clears only the minimised bit, so a maximised window comes back maximised.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

void focus(QWidget& window) {
  window.raise();
  window.activateWindow();
}

}  // namespace

void show_main_window(framework::App& app) {
  framework::WebWindow* window = app.window(kMainWindowLabel);
  if (!window) return;
  unminimize(*window);
  window->show();
  focus(*window);
}

void hide_main_window(framework::App& app) {
  if (framework::WebWindow* window = app.window(kMainWindowLabel)) window->hide();
}

void on_second_instance(framework::App& app, const std::vector<std::string>&, const std::string&) {
  framework::WebWindow* window = app.window(kMainWindowLabel);
  if (!window) return;
  unminimize(*window);
  if (!window->isVisible()) window->show();
  focus(*window);
}

}  // namespace velbrook::host
