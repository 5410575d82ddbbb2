#pragma once
// Texts for Windows error codes.
#include <windows.h>

#include <string>

namespace velbrook::platform::win32 {

// The system's message for HRESULT_FROM_WIN32(code), trailing white space
// removed, then " (0x80070005)"; the HRESULT alone when there is no message.
std::string hresult_error_text(DWORD code);

// "os error <code>: <the system's message>" (the message without trailing
// white space, or "unknown error" when the system has none).
std::string system_error_text(DWORD code);

}  // namespace velbrook::platform::win32
