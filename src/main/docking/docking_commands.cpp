#include "docking/docking_commands.hpp"

#include "docking/docking.hpp"
#include "host_state.hpp"
#include "main_window_label.hpp"
#include "recognition/browser_attach_settings.hpp"

#include "framework/main_thread.hpp"
#include "framework/web_window.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace velbrook::host {

namespace {

// Qt places windows in device-independent pixels; the commands speak
// physical pixels.
QPoint to_logical(const QWidget& window, ScreenPoint p) {
  const qreal ratio = window.devicePixelRatioF();
  return QPoint(static_cast<int>(std::lround(p.x / ratio)), static_cast<int>(std::lround(p.y / ratio)));
}

QSize to_logical(const QWidget& window, ScreenSize s) {
  const qreal ratio = window.devicePixelRatioF();
  return QSize(static_cast<int>(std::lround(s.width / ratio)), static_cast<int>(std::lround(s.height / ratio)));
}

ScreenSize outer_size(const QWidget& window) {
  const qreal ratio = window.devicePixelRatioF();
  const QSize size = window.frameGeometry().size();
  return {static_cast<std::uint32_t>(std::lround(size.width() * ratio)),
          static_cast<std::uint32_t>(std::lround(size.height() * ratio))};
}

MonitorArea physical_area(const QScreen& screen, const QRect& g) {
  const qreal ratio = screen.devicePixelRatio();
  return {static_cast<std::int32_t>(std::lround(g.x() * ratio)), static_cast<std::int32_t>(std::lround(g.y() * ratio)),
          static_cast<std::uint32_t>(std::lround(g.width() * ratio)),
          static_cast<std::uint32_t>(std::lround(g.height() * ratio))};
}

MonitorArea monitor_area(const QScreen& screen) { return physical_area(screen, screen.geometry()); }

// The screen that holds the physical point, else the one nearest to it.
const QScreen* screen_near(std::int64_t x, std::int64_t y) {
  const QScreen* nearest = nullptr;
  std::int64_t best = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const MonitorArea a = monitor_area(*screen);
    const std::int64_t dx = std::max<std::int64_t>({a.x - x, 0, x - (std::int64_t{a.x} + a.width - 1)});
    const std::int64_t dy = std::max<std::int64_t>({a.y - y, 0, y - (std::int64_t{a.y} + a.height - 1)});
    const std::int64_t distance = dx * dx + dy * dy;
    if (!nearest || distance < best) {
      nearest = screen;
      best = distance;
    }
  }
  return nearest;
}

// Places the main window at `wanted`, the chat window's top-right corner,
// with `size`, kept whole inside the work area of the chat window's screen
// (the one that holds the chat window's top-right pixel).
void dock(QWidget& window, ScreenPoint wanted, ScreenSize size) {
  ScreenPlace place{wanted, size};
  if (const QScreen* screen = screen_near(std::int64_t{wanted.x} - 1, wanted.y))
    place = keep_inside(physical_area(*screen, screen->availableGeometry()), wanted, size);
  window.move(to_logical(window, place.position));
  // The main window is frameless: its outer size is the size that is set.
  const ScreenSize current = outer_size(window);
  if (place.size.width != current.width || place.size.height != current.height)
    window.resize(to_logical(window, place.size));
}

asio::awaitable<CommandResult> attach_to_window(framework::App& app, const CommandArgs& args) {
  const std::uint64_t hwnd = args.handle("hwnd");
  auto rect = window_rect(host_platform(app).windows(), hwnd);
  if (!rect) co_return fail(rect.error());
  const ScreenPoint position = attach_position(rect.value());
  const bool found = co_await framework::on_main_thread(app, [&app, position] {
    framework::WebWindow* window = app.window(kMainWindowLabel);
    if (!window) return false;
    dock(*window, position, outer_size(*window));
    window->show();
    window->raise();
    window->activateWindow();
    return true;
  });
  if (!found) co_return fail("Failed to get main window");
  print_line("Successfully attached to window: " + std::to_string(hwnd) + " at position (" +
             std::to_string(position.x) + ", " + std::to_string(position.y) + ")");
  co_return nlohmann::ordered_json(nullptr);
}

// The docking loop's move, every 50 ms: on the event-loop thread, where the
// window lives.
CommandResult set_current_window_position(framework::App& app, const CommandArgs& args) {
  framework::WebWindow* window = app.window(kMainWindowLabel);
  if (!window) return fail("Failed to get main window");
  dock(*window, ScreenPoint{args.int32("x"), args.int32("y")},
       docked_size(outer_size(*window), args.int32("width"), args.int32("height")));
  return nlohmann::ordered_json(nullptr);
}

asio::awaitable<CommandResult> detach_from_window(framework::App& app, const CommandArgs&) {
  const std::string outcome = co_await framework::on_main_thread(app, [&app]() -> std::string {
    framework::WebWindow* window = app.window(kMainWindowLabel);
    if (!window) return "Failed to get main window";
    const QScreen* screen = window->screen();
    if (!screen) return "No monitor found";
    window->move(to_logical(*window, centred_position(monitor_area(*screen), outer_size(*window))));
    return {};
  });
  if (!outcome.empty()) co_return fail(outcome);
  print_line("Detached from window and centered");
  co_return nlohmann::ordered_json(nullptr);
}

// The shared setting, or why it cannot be used.
template <class F>
Result<bool> with_settings(framework::App& app, F&& touch) {
  auto settings = app.state<BrowserAttachSettings>();
  if (!settings) return fail("Browser attach settings not initialized");
  try {
    std::lock_guard lock(settings->lock);
    return touch(*settings);
  } catch (const std::system_error& e) {
    return fail(std::string("Failed to lock browser attach settings: ") + e.what());
  }
}

// The setting is only read or written under its lock, so both commands
// answer on the event-loop thread.
CommandResult get_attach_to_browser(framework::App& app, const CommandArgs&) {
  auto value = with_settings(app, [](BrowserAttachSettings& s) { return s.include_browsers; });
  if (!value) return fail(value.error());
  return nlohmann::ordered_json(value.value());
}

CommandResult set_attach_to_browser(framework::App& app, const CommandArgs& args) {
  const bool include = args.boolean("include_browsers");
  auto stored = with_settings(app, [include](BrowserAttachSettings& s) { return s.include_browsers = include; });
  if (!stored) return fail(stored.error());
  print_line(std::string("Browser attachment setting updated: include_browsers = ") + (include ? "true" : "false"));
  return nlohmann::ordered_json(nullptr);
}

}  // namespace

void add_docking_commands(CommandTable& table) {
  table.add({"attach_to_window",
             {{"hwnd", ArgType::Handle}, {"app_handle", ArgType::AppHandle}},
             AsyncCommand(attach_to_window)});
  table.add({"detach_from_window", {{"app_handle", ArgType::AppHandle}}, AsyncCommand(detach_from_window)});
  table.add({"set_attach_to_browser",
             {{"app_handle", ArgType::AppHandle}, {"include_browsers", ArgType::Bool}},
             MainThreadCommand(set_attach_to_browser)});
  table.add({"get_attach_to_browser", {{"app_handle", ArgType::AppHandle}}, MainThreadCommand(get_attach_to_browser)});
  table.add({"set_current_window_position",
             {{"app_handle", ArgType::AppHandle},
              {"x", ArgType::Int32},
              {"y", ArgType::Int32},
              {"width", ArgType::Int32},
              {"height", ArgType::Int32}},
             MainThreadCommand(set_current_window_position)});
}

}  // namespace velbrook::host
