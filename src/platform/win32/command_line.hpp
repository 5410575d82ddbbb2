#pragma once
// One argument of a Windows command line, quoted so that the program's
// CommandLineToArgvW-style parsing gets it back unchanged.
#include <string>

namespace velbrook::platform::win32 {

std::wstring quote_argument(const std::wstring& argument);

}  // namespace velbrook::platform::win32
