/*
 * Injects key operations with SendInput. send builds the records with key_records in the layout of
 * the foreground window's thread and passes them in one call; release_held_modifiers sends a
 * key-up for each modifier that GetAsyncKeyState reports down. inject turns a partial send into an
 * error.
 */
#include "platform/win32/keyboard_win32.hpp"

#include "platform/win32/key_records.hpp"

#include <windows.h>

namespace velbrook::platform::win32 {

namespace {
std::optional<KeyError> inject(std::vector<INPUT>& records) {
  // Nothing to send, as when no modifier is held, makes no call and no error.
  if (records.empty()) return std::nullopt;
  const UINT sent = SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
  if (sent != records.size())
    return KeyError{"Simulate", "not all input events were sent. they may have been blocked by UIPI"};
  return std::nullopt;
}
}  // namespace

std::optional<KeyError> Win32KeyInjector::send(Key key, KeyDirection direction) {
  auto records = key_records(key, direction, foreground_layout());
  if (auto* error = std::get_if<KeyError>(&records)) return *error;
  return inject(std::get<std::vector<INPUT>>(records));
}

std::optional<KeyError> Win32KeyInjector::release_held_modifiers() {
  static constexpr WORD kModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL,
                                        VK_LMENU,  VK_RMENU,  VK_LWIN,     VK_RWIN};
  std::vector<INPUT> records;
  for (WORD vk : kModifiers) {
    if (!(GetAsyncKeyState(vk) & 0x8000)) continue;
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = vk;
    up.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    // These keys carry the extended flag, so their key-up needs it to name the same key that went
    // down.
    if (vk == VK_RCONTROL || vk == VK_RMENU || vk == VK_LWIN || vk == VK_RWIN) up.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    up.ki.dwExtraInfo = kInjectedExtraInfo;
    records.push_back(up);
  }
  return inject(records);
}

}  // namespace velbrook::platform::win32
