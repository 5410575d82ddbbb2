#include "platform/win32/command_line.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

using velbrook::platform::win32::quote_argument;

TEST(CommandLine, EveryArgumentComesBackWholeFromTheSystemsParser) {
  const std::wstring cases[] = {L"plain",      L"C:\\a b\\c.txt",       L"",
                                L"say \"hi\"", L"C:\\dir with space\\", L"back\\\\slash\"quote",
                                L"tab\there"};
  for (const auto& arg : cases) {
    const std::wstring line = L"prog.exe " + quote_argument(arg);
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_EQ(count, 2) << line.c_str();
    EXPECT_EQ(std::wstring(argv[1]), arg) << line.c_str();
    LocalFree(argv);
  }
}
