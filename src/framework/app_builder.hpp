#pragma once
// Assembles the application: plug-in services in registration order, the
// set-up step, the tray and window listeners and the command handler; then
// runs it with the built-in context.
#include "framework/app.hpp"
#include "core/result.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velbrook::framework {

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Up;
};

struct TrayMenuEvent {
  std::string id;  // the chosen menu item's id
};

// The exit code of every fatal start-up failure.
inline constexpr int kFatalStartUpExitCode = 101;

using SetupStep = std::function<Result<void>(App&)>;
using TrayIconHandler = std::function<void(App&, const TrayIconEvent&)>;
using TrayMenuHandler = std::function<void(App&, const TrayMenuEvent&)>;

class AppBuilder {
 public:
  AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
  AppBuilder& setup(SetupStep step);
  AppBuilder& on_tray_icon_event(TrayIconHandler handler);
  AppBuilder& on_tray_menu_event(TrayMenuHandler handler);
  AppBuilder& on_window_event(WindowEventHandler handler);
  AppBuilder& invoke_handler(CommandHandler handler);

  // Runs the application until the event loop ends; returns the exit code.
  // A failure of the set-up step prints its message on standard error and
  // returns kFatalStartUpExitCode.
  int run(AppContext context, int& argc, char** argv);

  const PluginRegistry& plugins() const { return plugins_; }
  // The permission sets of the core services and of every registered one,
  // from which the built-in capability is resolved.
  PermissionSets permission_sets() const;

 private:
  PluginRegistry plugins_;
  SetupStep setup_;
  std::vector<TrayIconHandler> tray_icon_handlers_;
  std::vector<TrayMenuHandler> tray_menu_handlers_;
  std::vector<WindowEventHandler> window_event_handlers_;
  CommandHandler command_handler_;
};

// The tray handlers registered on the builder, for the tray icon to call.
struct TrayHandlers {
  std::vector<TrayIconHandler> icon;
  std::vector<TrayMenuHandler> menu;
};

}  // namespace velbrook::framework
