#include "main/docking/docking_commands.hpp"

#include "main/docking/docking.hpp"
#include "main/docking/told_rects.hpp"
#include "main/host_state.hpp"
#include "main/delivery/delivery_environment.hpp"
#include "main/recognition/remembered_windows.hpp"
#include "main/main_window_label.hpp"
#include "main/recognition/browser_attach_settings.hpp"

#include "framework/main_thread.hpp"
#include "framework/web_window.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <optional>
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

void place_window(QWidget& window, const ScreenPlace& place) {
  window.move(to_logical(window, place.position));
  // The main window is frameless: its outer size is the size that is set.
  const ScreenSize current = outer_size(window);
  if (place.size.width != current.width || place.size.height != current.height)
    window.resize(to_logical(window, place.size));
}

// The work area of the screen that holds the physical point, else the one
// nearest to it; none without a screen.
std::optional<MonitorArea> work_area_near(std::int64_t x, std::int64_t y) {
  const QScreen* screen = screen_near(x, y);
  if (!screen) return std::nullopt;
  return physical_area(*screen, screen->availableGeometry());
}

// Keeps the main window above the chat window while it stands over it,
// raised each time it is placed there (the chat window may have been
// maximised or raised since), and lets go of that once it stands beside it
// again. Event-loop thread.
void keep_in_sight(framework::App& app, QWidget& window, std::optional<std::uint64_t> over) {
  static std::optional<std::uint64_t> kept_above;
  if (!over && !kept_above) return;
  kept_above = over;
  host_platform(app).windows().keep_above(static_cast<std::uint64_t>(window.winId()), over);
}

// Docks the main window with `size` beside the chat window `hwnd` whose
// rectangle is `chat`, within the work area of the chat window's screen (the
// one that holds its top-right pixel). Answers where it went.
ScreenPoint dock(framework::App& app, QWidget& window, std::uint64_t hwnd, const WindowRect& chat, ScreenSize size) {
  DockPlace dock{{attach_position(chat), size}, DockSide::Right};
  if (auto area = work_area_near(std::int64_t{chat.right} - 1, chat.top)) dock = dock_beside(*area, chat, size);
  place_window(window, dock.place);
  keep_in_sight(app, window, dock.side == DockSide::Over ? std::optional(hwnd) : std::nullopt);
  return dock.place.position;
}

asio::awaitable<CommandResult> attach_to_window(framework::App& app, const CommandArgs& args) {
  const std::uint64_t hwnd = args.handle("hwnd");
  auto rect = window_rect(host_platform(app).windows(), hwnd);
  if (!rect) co_return fail(rect.error());
  remember_window(app, hwnd);
  const WindowRect chat = rect.value();
  // Raising the main window while a delivery waits for the chat window's
  // focus would take that focus away: the attach waits for the delivery.
  DeliveryEnv delivery = host_delivery_env(app);
  auto no_delivery = co_await delivery.lock.acquire();
  ScreenPoint position{};
  const bool found = co_await framework::on_main_thread(app, [&app, &position, hwnd, chat] {
    framework::WebWindow* window = app.window(kMainWindowLabel);
    if (!window) return false;
    // As tall as the chat window, as the position step keeps it: the size
    // left by the last chat window (a maximised one) is not this one's.
    const ScreenSize size = docked_size(outer_size(*window), 0, chat.bottom - chat.top);
    position = dock(app, *window, hwnd, chat, size);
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

// The chat window's rectangle for a position step at (right, top) with
// `height`: the one the last news of its move told the page, when the step
// asks for that one (it follows the news), else read now.
Result<WindowRect> chat_rect(framework::App& app, std::uint64_t hwnd, std::int32_t right, std::int32_t top,
                             std::int32_t height) {
  if (auto told = told_rects().matching(hwnd, right, top, height)) return *told;
  return window_rect(host_platform(app).windows(), hwnd);
}

// The docking loop's move: on the event-loop thread, where the window lives.
// With the chat window's handle, the main window docks beside that window's
// own rectangle (either side, or over it); without it, at (x, y), the chat
// window's top-right corner.
CommandResult set_current_window_position(framework::App& app, const CommandArgs& args) {
  framework::WebWindow* window = app.window(kMainWindowLabel);
  if (!window) return fail("Failed to get main window");
  const ScreenSize size = docked_size(outer_size(*window), args.int32("width"), args.int32("height"));
  if (const auto hwnd = args.optional_handle("hwnd")) {
    auto chat = chat_rect(app, *hwnd, args.int32("x"), args.int32("y"), args.int32("height"));
    if (!chat) return fail(chat.error());
    (void)dock(app, *window, *hwnd, chat.value(), size);
    return nlohmann::ordered_json(nullptr);
  }
  const ScreenPoint wanted{args.int32("x"), args.int32("y")};
  ScreenPlace place{wanted, size};
  if (auto area = work_area_near(std::int64_t{wanted.x} - 1, wanted.y)) place = keep_inside(*area, wanted, size);
  place_window(*window, place);
  return nlohmann::ordered_json(nullptr);
}

asio::awaitable<CommandResult> detach_from_window(framework::App& app, const CommandArgs&) {
  const std::string outcome = co_await framework::on_main_thread(app, [&app]() -> std::string {
    framework::WebWindow* window = app.window(kMainWindowLabel);
    if (!window) return "Failed to get main window";
    const QScreen* screen = window->screen();
    if (!screen) return "No monitor found";
    window->move(to_logical(*window, centred_position(monitor_area(*screen), outer_size(*window))));
    keep_in_sight(app, *window, std::nullopt);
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
              {"height", ArgType::Int32},
              {"hwnd", ArgType::OptionalHandle}},
             MainThreadCommand(set_current_window_position)});
}

}  // namespace velbrook::host
