/*
 * Answers the page's window operations, always on the calling window. It covers read-only queries
 * from a table of getters, monitor lookup, always-on-top, dragging, minimize, show, hide, focus
 * and close. invoke first tells known operations from others, then reads their arguments and
 * refuses a label naming another window. It then finds the caller's window in the App and acts on
 * it. Positions and sizes go out in physical pixels, which are the logical Qt values times the
 * device pixel ratio. permissions maps each permission set name to the operations it grants.
 */
#include "framework/window_plugin.hpp"

#include "framework/command_args.hpp"
#include "framework/op_args.hpp"

#include "framework/app.hpp"
#include "framework/web_window.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <functional>
#include <map>

namespace velbrook::framework {

using nlohmann::json;

namespace {

json physical_position(QPoint p, qreal ratio) {
  // Each coordinate is rounded after scaling: at ratio 1.5, x = 101 gives 151.5, which is sent as
  // 152.
  return {{"x", std::lround(p.x() * ratio)}, {"y", std::lround(p.y() * ratio)}};
}
json physical_size(QSize s, qreal ratio) {
  return {{"width", std::lround(s.width() * ratio)}, {"height", std::lround(s.height() * ratio)}};
}

json monitor_json(const QScreen* screen) {
  // No screen, such as none under a point, gives JSON null.
  if (!screen) return nullptr;
  const qreal ratio = screen->devicePixelRatio();
  const QRect geometry = screen->geometry();
  // The work area is the screen less what the desktop reserves, such as panels.
  const QRect work = screen->availableGeometry();
  return {{"name", screen->name().toStdString()},
          {"position", physical_position(geometry.topLeft(), ratio)},
          {"size", physical_size(geometry.size(), ratio)},
          {"work_area",
           {{"position", physical_position(work.topLeft(), ratio)}, {"size", physical_size(work.size(), ratio)}}},
          {"scale_factor", ratio}};
}

// The ratio of the window's own screen, used for every conversion for that window.
qreal ratio_of(const WebWindow& w) { return w.devicePixelRatioF(); }

using Getter = std::function<json(WebWindow&)>;

const std::map<std::string, Getter>& getters() {
  // Built once on first use. invoke uses it both to test operation names and to run the matching
  // getter. Outer values use frameGeometry, which includes the frame; inner values use the client
  // area only.
  static const std::map<std::string, Getter> table = {
      {"scale_factor", [](WebWindow& w) -> json { return ratio_of(w); }},
      {"inner_position", [](WebWindow& w) { return physical_position(w.geometry().topLeft(), ratio_of(w)); }},
      {"outer_position", [](WebWindow& w) { return physical_position(w.frameGeometry().topLeft(), ratio_of(w)); }},
      {"inner_size", [](WebWindow& w) { return physical_size(w.size(), ratio_of(w)); }},
      {"outer_size", [](WebWindow& w) { return physical_size(w.frameGeometry().size(), ratio_of(w)); }},
      {"is_fullscreen", [](WebWindow& w) -> json { return w.isFullScreen(); }},
      {"is_minimized", [](WebWindow& w) -> json { return w.isMinimized(); }},
      {"is_maximized", [](WebWindow& w) -> json { return w.isMaximized(); }},
      {"is_focused", [](WebWindow& w) -> json { return w.isActiveWindow(); }},
      {"is_decorated", [](WebWindow& w) -> json { return !w.windowFlags().testFlag(Qt::FramelessWindowHint); }},
      {"is_resizable", [](WebWindow& w) -> json { return w.config().resizable; }},
      {"is_maximizable", [](WebWindow& w) -> json { return w.config().maximizable; }},
      {"is_minimizable", [](WebWindow& w) -> json { return w.config().minimizable; }},
      {"is_closable", [](WebWindow& w) -> json { return w.config().closable; }},
      {"is_visible", [](WebWindow& w) -> json { return w.isVisible(); }},
      {"is_enabled", [](WebWindow& w) -> json { return w.isEnabled(); }},
      {"is_always_on_top", [](WebWindow& w) -> json { return w.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }},
      {"title", [](WebWindow& w) -> json { return w.windowTitle().toStdString(); }},
      {"current_monitor", [](WebWindow& w) { return monitor_json(w.screen()); }},
      {"primary_monitor", [](WebWindow&) { return monitor_json(QGuiApplication::primaryScreen()); }},
      {"available_monitors",
       [](WebWindow&) {
         // One entry per screen Qt knows, in Qt's order.
         json out = json::array();
         for (const QScreen* screen : QGuiApplication::screens()) out.push_back(monitor_json(screen));
         return out;
       }},
      {"cursor_position",
       [](WebWindow& w) {
         // The pointer's position, scaled by the window's own ratio.
         const QPoint p = QCursor::pos(w.screen());
         return physical_position(p, ratio_of(w));
       }},
      {"theme",
       [](WebWindow& w) -> json {
         // The window's palette tells light from dark on every Qt version we support.
         return w.palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light";
       }},
  };
  return table;
}

// Adds or removes the stay-on-top hint on the live native window, without
// recreating it: QWidget::setWindowFlags would hide the window and build a
// new native one at every switch. (Qt still builds a new native window at
// the next hide and show; the widget and its page stay the same.)
void set_always_on_top(WebWindow& w, bool on_top) {
  Qt::WindowFlags flags = w.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on_top);
  if (QWindow* handle = w.windowHandle()) handle->setFlags(flags);
  // overrideWindowFlags records the same flags on the widget without touching the native window,
  // so is_always_on_top reads them back.
  w.overrideWindowFlags(flags);
}

}  // namespace

bool WindowPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  // Returns false for any other operation, leaving it unhandled here.
  const bool known = getters().count(op) || op == "monitor_from_point" || op == "set_always_on_top" ||
                     op == "start_dragging" || op == "minimize" || op == "unminimize" || op == "hide" || op == "show" ||
                     op == "close" || op == "set_focus";
  if (!known) return false;
  // Every refusal answers the page with the error and still counts the operation as handled.
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };

  // A page acts on its own window; naming another one is refused.
  std::vector<ArgSpec> specs = {{"label", ArgType::OptionalString}};
  // Only these two operations take arguments besides the optional label.
  if (op == "monitor_from_point") specs.insert(specs.end(), {{"x", ArgType::Float64}, {"y", ArgType::Float64}});
  if (op == "set_always_on_top") specs.push_back({"value", ArgType::Bool});
  const auto args = read_operation_args(inv, op, specs);
  // Arguments that fail their specs end the call as handled, with nothing more done here.
  if (!args) return true;
  // A label equal to the caller's own is accepted; when it is absent, the caller's window is used.
  if (const auto& label = args->optional_string("label"); label && *label != inv.caller.window_label)
    return refuse(op_args::invalid(op, "label", "a page may act only on its own window").message);
  // The window is always looked up by the caller's label, never by an argument.
  WebWindow* w = app.window(inv.caller.window_label);
  if (!w) return refuse("window not found: " + inv.caller.window_label);

  // Getters answer with their JSON value and change nothing.
  if (auto getter = getters().find(op); getter != getters().end()) {
    inv.reply.ok(getter->second(*w));
    return true;
  }
  if (op == "monitor_from_point") {
    const qreal ratio = ratio_of(*w);
    // Physical coordinates are divided by the calling window's ratio and floored. x 3000 and y 500
    // at ratio 2 give the logical point 1500, 250.
    const QPoint logical(int(std::floor(args->float64("x") / ratio)), int(std::floor(args->float64("y") / ratio)));
    inv.reply.ok(monitor_json(QGuiApplication::screenAt(logical)));
    return true;
  }
  if (op == "set_always_on_top") {
    set_always_on_top(*w, args->boolean("value"));
    inv.reply.ok();
    return true;
  }
  if (op == "start_dragging") {
    // The window manager moves the window for as long as the button that the
    // page saw go down stays down; without a pressed button there is no drag.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
      return refuse("Failed to start dragging: the left mouse button is not pressed");
    // Fails when there is no native window, or when the platform cannot start a system move.
    QWindow* handle = w->windowHandle();
    if (!handle || !handle->startSystemMove())
      return refuse("Failed to start dragging: the window manager does not support moving the window");
    inv.reply.ok();
    return true;
  }
  if (op == "minimize") {
    w->showMinimized();
  } else if (op == "unminimize") {
    // Only the minimized bit is cleared, so a maximized window comes back maximized; a window that
    // is not minimized is left alone.
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  } else if (op == "hide") {
    w->hide();
  } else if (op == "show") {
    w->show();
  } else if (op == "set_focus") {
    // raise brings the window to the front, and activateWindow asks for keyboard focus.
    w->raise();
    w->activateWindow();
  } else if (op == "close") {
    // Answer first: the page and its bridge go away with the window.
    inv.reply.ok();
    // The QPointer turns null if the window is destroyed before the posted call runs, and the call
    // then does nothing.
    QPointer<WebWindow> target(w);
    app.post_to_main([target] {
      // close runs closeEvent, so handlers hear CloseRequested before the window destroys itself.
      if (target) target->close();
    });
    return true;
  }
  // minimize, unminimize, hide, show and set_focus all answer success here, whatever the window
  // manager did.
  inv.reply.ok();
  return true;
}

PermissionSets WindowPlugin::permissions() const {
  // Each operation is named "plugin:window|" plus the operation. is_minimized and is_visible
  // appear both in the default set and in their own sets, so either set grants them.
  return {
      {"core:window:default",
       {"plugin:window|scale_factor",       "plugin:window|inner_position",   "plugin:window|outer_position",
        "plugin:window|inner_size",         "plugin:window|outer_size",       "plugin:window|is_fullscreen",
        "plugin:window|is_minimized",       "plugin:window|is_maximized",     "plugin:window|is_focused",
        "plugin:window|is_decorated",       "plugin:window|is_resizable",     "plugin:window|is_maximizable",
        "plugin:window|is_minimizable",     "plugin:window|is_closable",      "plugin:window|is_visible",
        "plugin:window|is_enabled",         "plugin:window|is_always_on_top", "plugin:window|title",
        "plugin:window|current_monitor",    "plugin:window|primary_monitor",  "plugin:window|available_monitors",
        "plugin:window|monitor_from_point", "plugin:window|cursor_position",  "plugin:window|theme"}},
      {"core:window:allow-set-always-on-top", {"plugin:window|set_always_on_top"}},
      {"core:window:allow-start-dragging", {"plugin:window|start_dragging"}},
      {"core:window:allow-minimize", {"plugin:window|minimize"}},
      {"core:window:allow-unminimize", {"plugin:window|unminimize"}},
      {"core:window:allow-is-minimized", {"plugin:window|is_minimized"}},
      {"core:window:allow-is-visible", {"plugin:window|is_visible"}},
      {"core:window:allow-hide", {"plugin:window|hide"}},
      {"core:window:allow-show", {"plugin:window|show"}},
      {"core:window:allow-close", {"plugin:window|close"}},
      {"core:window:allow-set-focus", {"plugin:window|set_focus"}},
  };
}

}  // namespace velbrook::framework
