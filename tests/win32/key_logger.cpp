// Records what a low-level keyboard hook sees, one line per event, into the
// file named by its first argument: "<vkCode> <scanCode> <flags> <dwExtraInfo>".
// It ends after the number of events given as its second argument, or 20 s.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {
FILE* g_out = nullptr;
int g_left = 0;

LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lp);
    std::fprintf(g_out, "%lu %lu %lu %llu\n", k->vkCode, k->scanCode, k->flags,
                 static_cast<unsigned long long>(k->dwExtraInfo));
    std::fflush(g_out);
    if (--g_left <= 0) PostQuitMessage(0);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  g_out = _wfopen(argv[1], L"w");
  g_left = _wtoi(argv[2]);
  HHOOK h = SetWindowsHookExW(WH_KEYBOARD_LL, hook, GetModuleHandleW(nullptr), 0);
  if (!h) return 3;
  std::fprintf(g_out, "ready\n");
  std::fflush(g_out);
  SetTimer(nullptr, 0, 20000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER) break;
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(h);
  std::fclose(g_out);
  return 0;
}
