#pragma once
// The INPUT records of one key operation, as SendInput receives them.
#include "platform/keyboard.hpp"

#include <windows.h>

#include <optional>
#include <variant>
#include <vector>

namespace velbrook::platform::win32 {

// Every injected record carries this in dwExtraInfo, so the program's own
// events can be told apart from the user's.
inline constexpr ULONG_PTR kInjectedExtraInfo = 100;

// The records for `key` and `direction` in keyboard layout `layout`: Control
// and Return by virtual key, "v" by the code VkKeyScanExW gives with its scan
// code (or as a Unicode character when the layout has no key for it).
std::variant<std::vector<INPUT>, KeyError> key_records(Key key, KeyDirection direction, HKL layout);

// The layout of the thread that owns the foreground window.
HKL foreground_layout();

}  // namespace velbrook::platform::win32
