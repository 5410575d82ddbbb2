#include "platform/win32/window_system_win32.hpp"

#include "platform/win32/handles.hpp"
#include "platform/win32/system_error.hpp"

#include <windows.h>

#include <chrono>

namespace velbrook::platform::win32 {

namespace {
constexpr int kTitleUnits = 256;         // GetWindowTextW buffer, terminator included
constexpr DWORD kImagePathUnits = 1024;  // QueryFullProcessImageNameW buffer

BOOL CALLBACK collect_window(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(from_hwnd(hwnd));
  return TRUE;  // never stop early
}
}  // namespace

std::vector<WindowHandle> Win32WindowSystem::top_level_windows() {
  std::vector<WindowHandle> windows;
  // A failed enumeration keeps what it gathered.
  EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool Win32WindowSystem::is_visible(WindowHandle window) { return IsWindowVisible(to_hwnd(window)) != FALSE; }

std::optional<WindowHandle> Win32WindowSystem::parent(WindowHandle window) {
  HWND parent = GetParent(to_hwnd(window));
  if (!parent) return std::nullopt;
  return from_hwnd(parent);
}

std::optional<WindowHandle> Win32WindowSystem::owner(WindowHandle window) {
  HWND owner = GetWindow(to_hwnd(window), GW_OWNER);
  if (!owner) return std::nullopt;
  return from_hwnd(owner);
}

std::u16string Win32WindowSystem::title(WindowHandle window) {
  wchar_t buffer[kTitleUnits] = {};
  const int units = GetWindowTextW(to_hwnd(window), buffer, kTitleUnits);
  if (units <= 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(units));
}

ProcessImage Win32WindowSystem::process_image(WindowHandle window) {
  ProcessImage image;
  DWORD pid = 0;
  GetWindowThreadProcessId(to_hwnd(window), &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process || process == INVALID_HANDLE_VALUE) {
    image.status = ProcessImage::Outcome::OpenFailed;
    image.open_error = hresult_error_text(GetLastError());
    return image;
  }
  wchar_t buffer[kImagePathUnits] = {};
  DWORD size = kImagePathUnits;
  const BOOL ok = QueryFullProcessImageNameW(process, 0, buffer, &size);
  CloseHandle(process);
  if (!ok) {
    image.status = ProcessImage::Outcome::QueryFailed;
    return image;
  }
  image.status = ProcessImage::Outcome::Ok;
  image.path.assign(reinterpret_cast<const char16_t*>(buffer), size);
  return image;
}

std::optional<std::uint64_t> Win32WindowSystem::process_id(WindowHandle window) {
  DWORD pid = 0;
  // A handle that names no window has no thread.
  if (GetWindowThreadProcessId(to_hwnd(window), &pid) == 0 || pid == 0) return std::nullopt;
  return pid;
}

std::optional<WindowHandle> Win32WindowSystem::foreground_window() {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return std::nullopt;
  return from_hwnd(foreground);
}

std::optional<ScreenRect> Win32WindowSystem::outer_rect(WindowHandle window) {
  RECT r;
  if (!GetWindowRect(to_hwnd(window), &r)) return std::nullopt;
  return ScreenRect{static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
                    static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
}

bool Win32WindowSystem::bring_to_front(WindowHandle window) { return SetForegroundWindow(to_hwnd(window)) != FALSE; }

bool Win32WindowSystem::has_input_focus(WindowHandle window) {
  HWND hwnd = to_hwnd(window);
  if (GetForegroundWindow() != hwnd) return false;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info)) return false;
  // The keyboard focus is on the window itself or on one of its controls.
  return info.hwndActive == hwnd && (info.hwndFocus == hwnd || IsChild(hwnd, info.hwndFocus));
}

// Windows tells another process of a foreground change only through an event
// hook with a message loop of its own; a short look every 10 ms does here.
bool Win32WindowSystem::wait_for_input_focus(WindowHandle window, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (has_input_focus(window)) return true;
    if (!IsWindow(to_hwnd(window)) || std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(10);
  }
}

// Owning another process's window would tie the two input queues together;
// the docked window keeps its own place in the Z order here.
bool Win32WindowSystem::keep_above(WindowHandle, std::optional<WindowHandle>) { return false; }

}  // namespace velbrook::platform::win32
