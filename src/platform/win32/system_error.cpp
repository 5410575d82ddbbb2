/*
 * Turns Windows error codes into text: system_message asks FormatMessageW for the system's
 * message, trims trailing white space and converts it to UTF-8, and the two public functions wrap
 * it in their own formats.
 */
#include "platform/win32/system_error.hpp"

#include "platform/utf16.hpp"

#include <cstdio>

namespace velbrook::platform::win32 {

namespace {
// The system's message for `id` as UTF-8 without trailing white space; empty when none.
std::string system_message(DWORD id) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, id, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  LocalFree(buffer);
  // System messages end in a line break, which would otherwise show inside the wrapped text.
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n' || text.back() == u'\t'))
    text.pop_back();
  return utf16_to_utf8(text);
}
}  // namespace

std::string hresult_error_text(DWORD code) {
  // Example: code 5 becomes 0x80070005, and that HRESULT is the id looked up.
  const HRESULT hr = HRESULT_FROM_WIN32(code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  const std::string message = system_message(static_cast<DWORD>(hr));
  if (message.empty()) return hex;
  return message + " (" + hex + ")";
}

std::string system_error_text(DWORD code) {
  std::string message = system_message(code);
  if (message.empty()) message = "unknown error";
  return "os error " + std::to_string(code) + ": " + message;
}

}  // namespace velbrook::platform::win32
