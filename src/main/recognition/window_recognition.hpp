#pragma once
// Which top-level windows belong to a messaging program (or, when allowed, a
// web browser), which of them is in front, and where a window lies.
#include "core/result.hpp"
#include "platform/window_system.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::host {

struct WindowInfo {
  std::string title;         // at most 255 UTF-16 units, as UTF-8
  std::string process_name;  // the image's file name, in its own case
  std::uint64_t hwnd = 0;
};

using WindowRect = platform::ScreenRect;

// The JSON forms, keys in the order title, process_name, hwnd and left,
// top, right, bottom.
nlohmann::ordered_json to_json(const WindowInfo& info);
nlohmann::ordered_json to_json(const WindowRect& rect);

// The messaging programs' and the browsers' image names, in testing order.
extern const std::array<std::string_view, 20> kImProcessNames;
extern const std::array<std::string_view, 3> kBrowserProcessNames;

// True when the lower-cased name contains a lower-cased entry of the table.
bool matches_process_list(std::string_view process_name, std::span<const std::string_view> table);
bool is_candidate_window(const WindowInfo& info, bool include_browsers);

// Every visible, unowned, titled top-level window of a messaging program (or
// browser), in Z order, topmost first.
std::vector<WindowInfo> list_candidate_windows(platform::WindowSystem& windows, bool include_browsers);
// The foreground window when it is a chat window, else the failed check's
// text as Refusal::NotChatWindow.
Result<WindowInfo> find_active_im_window(platform::WindowSystem& windows, bool include_browsers);
// The same checks of `window`, a window that came to the front.
Result<WindowInfo> recognise_front_window(platform::WindowSystem& windows, platform::WindowHandle window,
                                          bool include_browsers);
// "Failed to get window rectangle" when the handle names no window.
Result<WindowRect> window_rect(platform::WindowSystem& windows, std::uint64_t hwnd);
// True exactly when `hwnd` is the foreground window (0 stands for none).
bool is_window_active(platform::WindowSystem& windows, std::uint64_t hwnd);

}  // namespace velbrook::host
