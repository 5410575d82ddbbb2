/*
 * Keeps each window's size, position and state flags in a JSON file, in physical pixels, keyed by
 * window label. start() finds the application-data folder, loads the file into states_ and
 * restores every window as it is created, using the constructor's flags. save_window_state()
 * records each open tracked window into states_ and then writes the whole map, so closed windows
 * keep their records. A record is read back only when all ten of its fields are valid. Pages reach
 * restore, save and the file name through invoke().
 */
#include "framework/plugins/window_state_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"
#include "framework/save_file.hpp"
#include "framework/web_window.hpp"
#include "platform/folders.hpp"
#include "platform/system_files.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace velbrook::framework {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace state_flags;

namespace {

// Any missing, mistyped or out-of-range field drops the whole record: {"width": -1, ...} fails the
// unsigned check and gives nullopt.
std::optional<WindowState> record_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto unsigned32 = [&](const char* key, std::uint32_t& out) {
    auto it = value.find(key);
    // Negative numbers are not unsigned in nlohmann::json, and 4294967296 exceeds the 32-bit
    // bound, so both are rejected.
    if (it == value.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu) return false;
    out = static_cast<std::uint32_t>(it->get<std::uint64_t>());
    return true;
  };
  auto signed32 = [&](const char* key, std::int32_t& out) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_number_integer()) return false;
    // A non-negative integer parses as unsigned, so 3000000000 is caught by this branch rather
    // than the signed one.
    if (it->is_number_unsigned()) {
      if (it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max())) return false;
    } else {
      const auto v = it->get<std::int64_t>();
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
    }
    out = static_cast<std::int32_t>(it->get<std::int64_t>());
    return true;
  };
  auto boolean = [&](const char* key, bool& out) {
    auto it = value.find(key);
    if (it == value.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
  };
  WindowState s;
  if (unsigned32("width", s.width) && unsigned32("height", s.height) && signed32("x", s.x) && signed32("y", s.y) &&
      signed32("prev_x", s.prev_x) && signed32("prev_y", s.prev_y) && boolean("maximized", s.maximized) &&
      boolean("visible", s.visible) && boolean("decorated", s.decorated) && boolean("fullscreen", s.fullscreen))
    return s;
  return std::nullopt;
}

// A ratio that is not positive falls back to 1.0, so to_logical never divides by zero.
qreal pixel_ratio(const QWidget& window) { return window.devicePixelRatioF() > 0 ? window.devicePixelRatioF() : 1.0; }

// At ratio 1.25, a logical 800 becomes 1000 physical, and to_logical(1000, 1.25) gives 800 back;
// lround rounds halves away from zero.
std::int32_t to_physical(int logical, qreal ratio) { return static_cast<std::int32_t>(std::lround(logical * ratio)); }
int to_logical(std::int64_t physical, qreal ratio) { return static_cast<int>(std::lround(physical / ratio)); }

// A saved rectangle that lies on no screen any more (a monitor was removed)
// is not restored, so the window never opens out of reach.
bool on_some_screen(const QRect& rect) {
  // Any overlap is enough, so a window partly off every screen is still placed.
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->geometry().intersects(rect)) return true;
  return false;
}

}  // namespace

nlohmann::ordered_json window_states_to_json(const WindowStates& states) {
  // ordered_json writes each record's fields in the order listed below; the labels come from the
  // std::map in sorted order.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [label, s] : states) {
    out[label] = {{"width", s.width},
                  {"height", s.height},
                  {"x", s.x},
                  {"y", s.y},
                  {"prev_x", s.prev_x},
                  {"prev_y", s.prev_y},
                  {"maximized", s.maximized},
                  {"visible", s.visible},
                  {"decorated", s.decorated},
                  {"fullscreen", s.fullscreen}};
  }
  return out;
}

WindowStates window_states_from_json(const json& value) {
  WindowStates states;
  // A file that is not an object yields no states; inside an object, bad records are skipped one
  // by one and the rest are kept.
  if (!value.is_object()) return states;
  for (const auto& [label, record] : value.items())
    if (auto s = record_from_json(record)) states[label] = *s;
  return states;
}

WindowStates read_window_state_file(const fs::path& path) {
  // The program writes a few hundred bytes here; anything far larger, or no
  // regular file, is not its own.
  constexpr std::uint64_t kMaxStateBytes = 1024 * 1024;
  const auto read = platform::read_regular_file(path, kMaxStateBytes);
  // A refused read (too large, not a regular file, unreadable) counts as no saved state.
  if (read.refusal != platform::ReadRefusal::None) return {};
  // Parsing without exceptions turns malformed text into a discarded value, which is not an object
  // and so gives an empty map.
  return window_states_from_json(json::parse(read.bytes, nullptr, false));
}

Result<void> write_window_state_file(const fs::path& path, const WindowStates& states) {
  std::error_code ec;
  // create_directories reports no error when the folder already exists.
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail("cannot create \"" + path.parent_path().string() + "\": " + ec.message());
  const std::string text = window_states_to_json(states).dump();
  auto saved = save_file(path, text);
  if (!saved) return fail("cannot write \"" + path.string() + "\": " + saved.error());
  return {};
}

WindowStatePlugin::WindowStatePlugin(std::uint32_t flags, std::string file_name, std::set<std::string> untracked)
    : flags_(flags), file_name_(std::move(file_name)), untracked_(std::move(untracked)) {}

bool WindowStatePlugin::tracked(const WebWindow& window) const { return !untracked_.count(window.label()); }

std::optional<fs::path> WindowStatePlugin::file_path() const {
  // folder_ is set only by start(), so there is no path before then.
  if (!folder_) return std::nullopt;
  return *folder_ / file_name_;
}

void WindowStatePlugin::start(App& app) {
  folder_ = platform::app_data_dir(app.context().identifier);
  // States are loaded before the creation hook is registered, so the first windows already find
  // their records.
  if (auto path = file_path()) states_ = read_window_state_file(*path);
  app.on_window_created([this](WebWindow& window) {
    if (auto restored = restore_state(window, flags_); !restored)
      spdlog::warn("window-state: cannot restore window {}: {}", window.label(), restored.error());
  });
}

void WindowStatePlugin::stop(App& app) {
  // Windows are saved at their close requests and by the quit; only one
  // still open (a loop ended another way) has anything new.
  if (app.windows().empty()) return;
  if (auto saved = save_window_state(app, flags_); !saved)
    std::fprintf(stderr, "window-state: cannot save the window state at exit: %s\n", saved.error().c_str());
}

void WindowStatePlugin::record(WebWindow& window, std::uint32_t flags) {
  // operator[] creates a default record for a new label, so a window saved for the first time
  // starts from visible, decorated and zero size.
  WindowState& s = states_[window.label()];
  const bool maximized = window.isMaximized();
  const bool fullscreen = window.isFullScreen();
  const bool minimized = window.isMinimized();
  if (flags & kMaximized) s.maximized = maximized;
  if (flags & kFullscreen) s.fullscreen = fullscreen;
  if (flags & kDecorations) s.decorated = !(window.windowFlags() & Qt::FramelessWindowHint);
  if (flags & kVisible) s.visible = window.isVisible();
  // The state flags above are still recorded while minimised; the size and position keep their
  // values from the last record.
  if (minimized) return;  // a minimised window's geometry says nothing

  const qreal ratio = pixel_ratio(window);
  // While maximised or full screen, the size and position to keep are those
  // of the normal window.
  const bool normal = !maximized && !fullscreen;
  // normalGeometry gives the rectangle the window returns to when un-maximised.
  const QRect inner = normal ? window.geometry() : window.normalGeometry();
  // An invalid rectangle, such as one with zero width, leaves the previous size and position
  // untouched.
  if (!inner.isValid()) return;
  if (flags & kSize) {
    s.width = static_cast<std::uint32_t>(to_physical(inner.width(), ratio));
    s.height = static_cast<std::uint32_t>(to_physical(inner.height(), ratio));
  }
  if (flags & kPosition) {
    // geometry() is the client area and frameGeometry() includes the title bar. With an offset of
    // (8, 31), an inner top-left of (108, 131) saves (100, 100), which is the frame position that
    // move() expects.
    const QPoint frame_offset = window.geometry().topLeft() - window.frameGeometry().topLeft();
    const QPoint outer = inner.topLeft() - frame_offset;
    s.x = to_physical(outer.x(), ratio);
    s.y = to_physical(outer.y(), ratio);
    s.prev_x = s.x;
    s.prev_y = s.y;
  }
}

Result<void> WindowStatePlugin::restore_state(WebWindow& window, std::uint32_t flags) {
  if (!tracked(window)) return {};
  auto it = states_.find(window.label());
  if (it == states_.end()) return {};
  const WindowState& s = it->second;
  const qreal ratio = pixel_ratio(window);

  // The flags change only on a mismatch, because a frameless window has decorated == false.
  if ((flags & kDecorations) && s.decorated == bool(window.windowFlags() & Qt::FramelessWindowHint)) {
    const bool was_visible = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, !s.decorated);
    if (was_visible) window.show();  // changing the flags hides the window
  }
  // A zero size means no valid geometry was ever recorded, so no resize is done.
  if ((flags & kSize) && s.width > 0 && s.height > 0)
    window.resize(to_logical(s.width, ratio), to_logical(s.height, ratio));
  if (flags & kPosition) {
    const QPoint position(to_logical(s.x, ratio), to_logical(s.y, ratio));
    // The test uses the window's current frame size placed at the saved position.
    if (on_some_screen(QRect(position, window.frameGeometry().size()))) window.move(position);
  }
  // Saved states are only added to the window's state and never cleared, and setWindowState runs
  // only when something changes.
  Qt::WindowStates states = window.windowState();
  if ((flags & kMaximized) && s.maximized) states |= Qt::WindowMaximized;
  if ((flags & kFullscreen) && s.fullscreen) states |= Qt::WindowFullScreen;
  if (states != window.windowState()) window.setWindowState(states);
  // A record saved as hidden does not hide a window that is already shown; it only keeps a hidden
  // one from being shown here.
  if ((flags & kVisible) && s.visible && !window.isVisible()) window.show();
  return {};
}

Result<void> WindowStatePlugin::save_window_state(App& app, std::uint32_t flags) {
  // Untracked windows are skipped, while records of closed windows stay in states_ and are written
  // again.
  for (WebWindow* window : app.windows())
    if (tracked(*window)) record(*window, flags);
  const auto path = file_path();
  if (!path) return fail("the application-data folder is unknown");
  return write_window_state_file(*path, states_);
}

bool WindowStatePlugin::invoke(App& app, const std::string& operation, Invocation& inv) {
  if (operation == "filename") {
    inv.reply.ok(file_name_);
    return true;
  }
  if (operation == "save_window_state") {
    const auto args = read_operation_args(inv, operation, {{"flags", ArgType::UInt32}});
    // Missing or mistyped arguments end the handling here; the operation still counts as handled.
    if (!args) return true;
    if (auto saved = save_window_state(app, args->uint32("flags")); !saved)
      inv.reply.error(saved.error());
    else
      inv.reply.ok();
    return true;
  }
  if (operation == "restore_state") {
    const auto args = read_operation_args(inv, operation, {{"label", ArgType::String}, {"flags", ArgType::UInt32}});
    if (!args) return true;
    const std::string& label = args->string("label");
    WebWindow* window = app.window(label);
    if (!window) {
      inv.reply.error("window not found: " + label);
      return true;
    }
    if (auto restored = restore_state(*window, args->uint32("flags")); !restored)
      inv.reply.error(restored.error());
    else
      inv.reply.ok();
    return true;
  }
  // false tells the caller that the operation is not one of this plugin's.
  return false;
}

PermissionSets WindowStatePlugin::permissions() const {
  // The single default set grants all three operations together.
  return {
      {"window-state:default",
       {"plugin:window-state|filename", "plugin:window-state|restore_state", "plugin:window-state|save_window_state"}},
  };
}

}  // namespace velbrook::framework
