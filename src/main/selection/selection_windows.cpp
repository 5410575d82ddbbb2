/*
 * Builds the options for the toolbar and the translation window from one frameless, transparent,
 * hidden base, then sets each window's size and behaviour. The translation window's title depends
 * on its mode.
 */
#include "main/selection/selection_windows.hpp"

namespace velbrook::host {

namespace {

// Options both windows share: frameless, transparent, hidden until positioned.
framework::WindowConfig frameless_hidden(std::string label, std::string page, std::string title) {
  framework::WindowConfig config;
  config.label = std::move(label);
  config.url = std::move(page);
  config.title = std::move(title);
  config.decorations = false;
  config.transparent = true;
  config.shadow = true;
  config.minimizable = false;
  config.maximizable = false;
  config.closable = true;
  // Built hidden, so the window can be moved into place before it first appears.
  config.visible = false;
  config.focus = true;
  config.center = false;
  return config;
}

}  // namespace

framework::WindowConfig toolbar_window_config() {
  framework::WindowConfig config = frameless_hidden(kToolbarLabel, "toolbar.html", "工具栏");
  config.width = 300;
  config.height = 40;
  // The toolbar stays above other windows, out of the taskbar, at a fixed 300 by 40.
  config.always_on_top = true;
  config.skip_taskbar = true;
  config.resizable = false;
  return config;
}

framework::WindowConfig translation_window_config(const std::string& mode) {
  framework::WindowConfig config =
      frameless_hidden(kTranslationLabel, "translation.html", translation_window_title(mode));
  config.width = 400;
  config.height = 500;
  config.min_width = 350;
  config.min_height = 400;
  config.always_on_top = false;
  // Unlike the toolbar, it takes a taskbar entry and can be resized down to 350 by 400.
  config.skip_taskbar = false;
  config.resizable = true;
  return config;
}

// The comparison is exact, so "Translate" or "translate " get the AI-reply title.
std::string translation_window_title(const std::string& mode) { return mode == kTranslateMode ? "翻译" : "AI回复"; }

}  // namespace velbrook::host
