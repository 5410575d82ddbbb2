#include "platform/win32/key_records.hpp"

namespace velbrook::platform::win32 {

namespace {
INPUT keyboard_record(WORD vk, WORD scan, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.wScan = scan;
  input.ki.dwFlags = flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = kInjectedExtraInfo;
  return input;
}

std::vector<INPUT> by_direction(INPUT down, INPUT up, KeyDirection direction) {
  switch (direction) {
    case KeyDirection::Press: return {down};
    case KeyDirection::Release: return {up};
    case KeyDirection::Click: return {down, up};
  }
  return {};
}
}  // namespace

HKL foreground_layout() { return GetKeyboardLayout(GetWindowThreadProcessId(GetForegroundWindow(), nullptr)); }

std::variant<std::vector<INPUT>, KeyError> key_records(Key key, KeyDirection direction, HKL layout) {
  WORD vk = 0;
  DWORD flags = 0;
  switch (key) {
    case Key::Control: vk = VK_CONTROL; break;
    case Key::Return: vk = VK_RETURN; break;
    case Key::V: {
      const SHORT code = VkKeyScanExW(L'v', layout);
      if (code < 0) {
        // No key for "v" in this layout: inject the character itself.
        return by_direction(keyboard_record(0, L'v', KEYEVENTF_UNICODE),
                            keyboard_record(0, L'v', KEYEVENTF_UNICODE | KEYEVENTF_KEYUP), direction);
      }
      vk = static_cast<WORD>(code);  // used whole, shift state included
      flags = KEYEVENTF_SCANCODE;
      break;
    }
  }
  const UINT scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC_EX, layout);
  if (scan > 0xFFFF) return KeyError{"InvalidInput", "the scan code of the key does not fit in 16 bits"};
  const WORD scan16 = static_cast<WORD>(scan);
  // wVk is filled in for scan-code events too: Windows ignores it there, and
  // Wine needs it.
  return by_direction(keyboard_record(vk, scan16, flags), keyboard_record(vk, scan16, flags | KEYEVENTF_KEYUP),
                      direction);
}

}  // namespace velbrook::platform::win32
