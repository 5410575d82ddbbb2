// Showing a file in Explorer: explorer.exe from the Windows folder (never a
// search of the current folder or PATH) with "/select," and the path.
#include "platform/file_manager.hpp"

#include "platform/utf16.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/system_error.hpp"

#include <windows.h>

namespace velbrook::platform {

namespace {

Result<void> start_explorer_on(const std::string& path) {
  wchar_t windows_dir[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return fail(win32::system_error_text(GetLastError()));
  const std::wstring explorer = std::wstring(windows_dir) + L"\\explorer.exe";
  const std::u16string wide = utf8_to_utf16(path);
  std::wstring command =
      win32::quote_argument(explorer) + L" /select, " + win32::quote_argument(std::wstring(wide.begin(), wide.end()));

  // Explorer outlives the request: give it the null device rather than our
  // standard streams, which it would otherwise keep open.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inheritable, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (null_device != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  }
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(explorer.c_str(), command.data(), nullptr, nullptr,
                                      null_device != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &startup, &process);
  const DWORD error = GetLastError();
  if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
  if (!started) return fail(win32::system_error_text(error));
  // Nobody waits for Explorer.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace

// Explorer is started at once; the outcome is known before this returns.
void show_in_file_manager(const std::string& path, std::function<void(Result<void>)> done) {
  done(start_explorer_on(path));
}

}  // namespace velbrook::platform
