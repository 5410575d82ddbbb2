#pragma once
// Helpers of the Windows backend's tests: the helper programs, their output
// files and waiting for a condition.
#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// HELPER_DIR is the build folder as a Unix path; Wine maps "/" to drive Z:.
inline std::wstring helper_path(const wchar_t* name) {
  std::wstring dir = L"Z:";
  for (const char* c = HELPER_DIR; *c; ++c) dir += (*c == '/') ? L'\\' : static_cast<wchar_t>(*c);
  return dir + L"\\" + name;
}

inline std::wstring temp_dir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring dir = std::wstring(base) + L"velbrook-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

inline bool wait_until(const std::function<bool()>& condition, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

inline std::vector<std::string> read_lines(const std::wstring& path) {
  std::vector<std::string> lines;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(f, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
  CloseHandle(f);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A started helper program, ended when the object goes.
struct Child {
  PROCESS_INFORMATION info{};
  bool started = false;
  Child(const std::wstring& exe, const std::wstring& args) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + exe + L"\" " + args;
    started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info);
  }
  ~Child() {
    if (!started) return;
    TerminateProcess(info.hProcess, 0);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  // The first visible top-level window of the process.
  HWND window() const {
    struct Search {
      DWORD pid;
      HWND found;
    } search{info.dwProcessId, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          DWORD pid = 0;
          GetWindowThreadProcessId(hwnd, &pid);
          if (pid == s->pid && IsWindowVisible(hwnd) && !GetWindow(hwnd, GW_OWNER)) {
            s->found = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
};

// The test chat window started under `image_name` (copied into a temp folder),
// writing what it receives to `out`.
struct ChatWindow {
  std::wstring dir = temp_dir();
  std::wstring out = dir + L"\\received.txt";
  std::wstring exe;
  std::unique_ptr<Child> child;
  HWND hwnd = nullptr;
  explicit ChatWindow(const wchar_t* image_name, const std::wstring& title = L"Test chat") {
    exe = dir + L"\\" + image_name;
    CopyFileW(helper_path(L"chat_window.exe").c_str(), exe.c_str(), FALSE);
    child = std::make_unique<Child>(exe, L"\"" + out + L"\" \"" + title + L"\"");
    wait_until([&] { return !read_lines(out).empty() && (hwnd = child->window()) != nullptr; });
  }
  std::vector<std::string> received() const {
    auto lines = read_lines(out);
    if (!lines.empty() && lines.front() == "ready") lines.erase(lines.begin());
    return lines;
  }
};

}  // namespace test_support
