#pragma once
// The window service "window": a page's operations on its own window (the
// caller's window label; a page never reaches another window). Getters of
// position, size, monitors, scale factor, title, theme and the is-states;
// set always-on-top, start dragging, minimise, unminimise, hide, show, close
// (a close request that goes through the window-event handler) and set focus.
// Positions and sizes are physical pixels.
#include "framework/plugin.hpp"

namespace velbrook::framework {

class WindowPlugin : public Plugin {
 public:
  std::string_view name() const override { return "window"; }
  PermissionSets permissions() const override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;
};

}  // namespace velbrook::framework
