/*
 * Decides which top-level windows belong to a listed messaging program or, when allowed, a
 * browser. The listing and the front-window check both read visibility, parent and owner, the
 * title (cut to 255 UTF-16 units) and the process image. They take the image's file name and match
 * it against the name tables, ignoring case, as a substring. The front-window path adds a width
 * test and turns each failed step into Refusal::NotChatWindow with its own text, while the listing
 * just skips such windows.
 */
#include "main/recognition/window_recognition.hpp"

#include "platform/utf16.hpp"

#include <QString>

namespace velbrook::host {

namespace {

constexpr std::size_t kMaxTitleUnits = 255;
// The longest image path the process query takes (its buffer holds 1,024
// units with the terminating zero).
constexpr std::size_t kMaxImagePathUnits = 1023;

std::string lower(std::string_view text) {
  // QString folds case by Unicode rules, so letters beyond A to Z are lowered too.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

std::string title_of(platform::WindowSystem& windows, platform::WindowHandle window) {
  std::u16string title = windows.title(window);
  // Cut before conversion, so the 255 limit counts UTF-16 units, not UTF-8 bytes.
  if (title.size() > kMaxTitleUnits) title.resize(kMaxTitleUnits);
  return platform::utf16_to_utf8(title);
}

// Every failed check of a front window says that no chat window is in front,
// a failed read too: the window may have closed between two reads.
Error not_chat_window(std::string text) { return fail(Refusal::NotChatWindow, std::move(text)); }

// The part of the image path after its last separator.
std::string file_name_of(const std::u16string& path) {
  // Either separator counts, and a path with neither is used whole. Example: "C:\Apps\x.exe" gives
  // "x.exe".
  const auto cut = path.find_last_of(u"\\/");
  return platform::utf16_to_utf8(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

bool is_main_window(platform::WindowSystem& windows, platform::WindowHandle window) {
  // A main window has neither a parent nor an owner, so a dialog owned by another window is left
  // out.
  return !windows.parent(window) && !windows.owner(window);
}

bool image_path_fits(const platform::ProcessImage& image) {
  // An image path longer than 1,023 units is treated like a failed read.
  return image.status == platform::ProcessImage::Outcome::Ok && image.path.size() <= kMaxImagePathUnits;
}

}  // namespace

const std::array<std::string_view, 20> kImProcessNames = {
    "line.exe",   "skype.exe",  "telegram.exe",     "whatsapp.exe", "discord.exe",
    "signal.exe", "slack.exe",  "wechat.exe",       "qq.exe",       "weixin.exe",
    "wxwork.exe", "aliim.exe",  "aliworkbench.exe", "dingtalk.exe", "feishu.exe",
    "douyin.exe", "tiktok.exe", "Potato.exe",       "Zalo.exe",     "LetstalkApplication.exe",
};

const std::array<std::string_view, 3> kBrowserProcessNames = {"chrome.exe", "firefox.exe", "edge.exe"};

nlohmann::ordered_json to_json(const WindowInfo& info) {
  return {{"title", info.title}, {"process_name", info.process_name}, {"hwnd", info.hwnd}};
}

nlohmann::ordered_json to_json(const WindowRect& rect) {
  return {{"left", rect.left}, {"top", rect.top}, {"right", rect.right}, {"bottom", rect.bottom}};
}

bool matches_process_list(std::string_view process_name, std::span<const std::string_view> table) {
  // Table entries are lowered too, so their capitals do not matter. Being a substring match, an
  // entry such as "qq.exe" also matches "myqq.exe".
  const std::string name = lower(process_name);
  for (std::string_view entry : table)
    if (name.find(lower(entry)) != std::string::npos) return true;
  return false;
}

bool is_candidate_window(const WindowInfo& info, bool include_browsers) {
  // The browser table is tried only when the flag is set, and only after the messaging table has
  // failed.
  return matches_process_list(info.process_name, kImProcessNames) ||
         (include_browsers && matches_process_list(info.process_name, kBrowserProcessNames));
}

std::vector<WindowInfo> list_candidate_windows(platform::WindowSystem& windows, bool include_browsers) {
  std::vector<WindowInfo> found;
  // The result keeps the order in which top_level_windows yields the windows.
  for (platform::WindowHandle window : windows.top_level_windows()) {
    if (!windows.is_visible(window) || !is_main_window(windows, window)) continue;
    std::string title = title_of(windows, window);
    // Untitled windows are skipped before their process is queried.
    if (title.empty()) continue;
    const platform::ProcessImage image = windows.process_image(window);
    if (!image_path_fits(image)) continue;
    WindowInfo info{std::move(title), file_name_of(image.path), window};
    if (is_candidate_window(info, include_browsers)) found.push_back(std::move(info));
  }
  return found;
}

Result<WindowInfo> find_active_im_window(platform::WindowSystem& windows, bool include_browsers) {
  const auto foreground = windows.foreground_window();
  if (!foreground) return not_chat_window("No foreground window found");
  return recognise_front_window(windows, *foreground, include_browsers);
}

Result<WindowInfo> recognise_front_window(platform::WindowSystem& windows, platform::WindowHandle window,
                                          bool include_browsers) {
  if (!windows.is_visible(window)) return not_chat_window("Foreground window is not visible");
  if (!is_main_window(windows, window)) return not_chat_window("Foreground window is not a main window");
  const auto rect = windows.outer_rect(window);
  if (!rect) return not_chat_window("Failed to get window rectangle");
  // Signed 32-bit arithmetic, as the rectangle's own fields.
  const auto width = static_cast<std::int64_t>(rect->right) - rect->left;
  // Example: left 100 and right 350 give a width of 250, below 300, so the window is refused.
  if (static_cast<std::int32_t>(width) < 300)
    return not_chat_window("Window width is too small to be considered an IM window");
  std::string title = title_of(windows, window);
  if (title.empty()) return not_chat_window("Failed to get window title");
  const platform::ProcessImage image = windows.process_image(window);
  // Tested before image_path_fits, so an open failure reports the platform's own text instead of
  // the generic one.
  if (image.status == platform::ProcessImage::Outcome::OpenFailed)
    return not_chat_window("Failed to open process: " + image.open_error);
  if (!image_path_fits(image)) return not_chat_window("Failed to get process name");
  WindowInfo info{std::move(title), file_name_of(image.path), window};
  if (!is_candidate_window(info, include_browsers))
    return not_chat_window("Active window is not an IM application or supported browser");
  return info;
}

Result<WindowRect> window_rect(platform::WindowSystem& windows, std::uint64_t hwnd) {
  const auto rect = windows.outer_rect(hwnd);
  // A plain error, not a Refusal, unlike the front-window checks.
  if (!rect) return fail("Failed to get window rectangle");
  return *rect;
}

bool is_window_active(platform::WindowSystem& windows, std::uint64_t hwnd) {
  // With no foreground window, 0 takes its place in the comparison.
  return windows.foreground_window().value_or(0) == hwnd;
}

}  // namespace velbrook::host
