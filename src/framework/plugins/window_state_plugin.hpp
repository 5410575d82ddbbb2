#pragma once
// The window-state service: remembers each window's size, position,
// maximised, visible, decorated and full-screen state in a JSON file in the
// application-data folder, restores it when a window is created and saves it
// on request (close, quit, the pages' save_window_state).
#include "framework/plugin.hpp"
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace velbrook::framework {

class WebWindow;

// The parts of a window's state, combinable as bit flags.
namespace state_flags {
inline constexpr std::uint32_t kSize = 1;
inline constexpr std::uint32_t kPosition = 2;
inline constexpr std::uint32_t kMaximized = 4;
inline constexpr std::uint32_t kVisible = 8;
inline constexpr std::uint32_t kDecorations = 16;
inline constexpr std::uint32_t kFullscreen = 32;
inline constexpr std::uint32_t kAll = 63;
}  // namespace state_flags

// One window's saved state, in physical pixels. prev_x / prev_y keep the
// position from before a maximisation.
struct WindowState {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;  // by window label

// The file's JSON: one object whose keys are window labels. Records whose
// values are missing or of the wrong type are left out when reading.
nlohmann::ordered_json window_states_to_json(const WindowStates& states);
WindowStates window_states_from_json(const nlohmann::json& value);

// Reads the file; a missing or unreadable file counts as empty.
WindowStates read_window_state_file(const std::filesystem::path& path);
// Writes a temporary file beside `path` and renames it into place, so that
// an interrupted write never leaves a torn file. Creates the folder.
Result<void> write_window_state_file(const std::filesystem::path& path, const WindowStates& states);

class WindowStatePlugin : public Plugin {
 public:
  // Windows whose label is in `untracked` are neither restored nor saved:
  // they keep the size and visibility they are built with.
  explicit WindowStatePlugin(std::uint32_t flags = state_flags::kAll, std::string file_name = ".window-state.json",
                             std::set<std::string> untracked = {});
  std::string_view name() const override { return "window-state"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  void stop(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

  // Event-loop thread only.
  const std::string& file_name() const { return file_name_; }
  std::optional<std::filesystem::path> file_path() const;
  // Applies the saved parts named by `flags` to the window; a window without
  // a saved state, or an untracked one, stays as it is.
  Result<void> restore_state(WebWindow& window, std::uint32_t flags);
  // Records the parts named by `flags` of every open tracked window and writes the file.
  Result<void> save_window_state(App& app, std::uint32_t flags);

 private:
  void record(WebWindow& window, std::uint32_t flags);
  bool tracked(const WebWindow& window) const;

  std::uint32_t flags_;
  std::string file_name_;
  std::set<std::string> untracked_;
  std::optional<std::filesystem::path> folder_;
  WindowStates states_;  // every window seen, including closed ones
};

}  // namespace velbrook::framework
