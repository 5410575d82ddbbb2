// Showing a file in Explorer: explorer.exe from the Windows folder (never a
// search of the current folder or PATH) with "/select," and the path.
#include "../file_manager.hpp"

#include "../utf16.hpp"
#include "command_line.hpp"
#include "system_error.hpp"

#include <windows.h>

namespace velbrook::platform {

Result<void> show_in_file_manager(const std::string& path) {
  wchar_t windows_dir[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return fail(win32::system_error_text(GetLastError()));
  const std::wstring explorer = std::wstring(windows_dir) + L"\\explorer.exe";
  const std::u16string wide = utf8_to_utf16(path);
  std::wstring command = win32::quote_argument(explorer) + L" /select, " +
                         win32::quote_argument(std::wstring(wide.begin(), wide.end()));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(explorer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return fail(win32::system_error_text(GetLastError()));
  // Nobody waits for Explorer.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace velbrook::platform
