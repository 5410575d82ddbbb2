#pragma once
// Window handles travel as unsigned 64-bit integers.
#include "platform/window_system.hpp"

#include <windows.h>

#include <cstdint>

namespace velbrook::platform::win32 {

inline HWND to_hwnd(WindowHandle handle) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)); }
inline WindowHandle from_hwnd(HWND hwnd) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd)); }

}  // namespace velbrook::platform::win32
