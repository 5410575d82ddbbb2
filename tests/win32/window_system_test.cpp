#include "platform/utf16.hpp"
#include "platform/win32/handles.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/window_system_win32.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>

using namespace velbrook::platform;
using velbrook::platform::win32::from_hwnd;

namespace {

HWND make_window(const std::wstring& title, bool visible = true, HWND owner = nullptr) {
  static const wchar_t* cls = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelbrookWindowSystemTest";
    RegisterClassW(&wc);
    return wc.lpszClassName;
  }();
  HWND hwnd = CreateWindowExW(0, cls, title.c_str(), WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (visible) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

struct Windows : ::testing::Test {
  win32::Win32WindowSystem system;
  std::vector<HWND> made;
  HWND add(const std::wstring& title, bool visible = true, HWND owner = nullptr) {
    made.push_back(make_window(title, visible, owner));
    return made.back();
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) DestroyWindow(*it);
  }
  bool listed(HWND hwnd) {
    auto all = system.top_level_windows();
    return std::find(all.begin(), all.end(), from_hwnd(hwnd)) != all.end();
  }
};

}  // namespace

TEST_F(Windows, EnumeratesTopLevelWindowsWithTheirVisibilityOwnerAndTitle) {
  HWND shown = add(L"Shown");
  HWND hidden = add(L"Hidden", false);
  HWND dialog = add(L"Owned dialog", true, shown);
  HWND untitled = add(L"");

  for (HWND h : {shown, hidden, dialog, untitled}) EXPECT_TRUE(listed(h));
  EXPECT_TRUE(system.is_visible(from_hwnd(shown)));
  EXPECT_FALSE(system.is_visible(from_hwnd(hidden)));
  EXPECT_EQ(system.owner(from_hwnd(dialog)), from_hwnd(shown));
  EXPECT_EQ(system.owner(from_hwnd(shown)), std::nullopt);
  EXPECT_EQ(system.parent(from_hwnd(shown)), std::nullopt);
  EXPECT_EQ(system.title(from_hwnd(shown)), u"Shown");
  EXPECT_EQ(system.title(from_hwnd(untitled)), u"");
}

TEST_F(Windows, TitlesKeepNonAsciiTextAndAreCutAt255Units) {
  HWND cyrillic = add(L"\u0427\u0430\u0442 \u804a\u5929 \U0001F600");
  EXPECT_EQ(utf16_to_utf8(system.title(from_hwnd(cyrillic))),
            "\xD0\xA7\xD0\xB0\xD1\x82 \xE8\x81\x8A\xE5\xA4\xA9 \xF0\x9F\x98\x80");

  HWND long_title = add(std::wstring(300, L'x'));
  EXPECT_EQ(system.title(from_hwnd(long_title)), std::u16string(255, u'x'));
}

TEST_F(Windows, TwoWindowsOfOneProcessAreBothListedWithTheProcessImage) {
  HWND first = add(L"First");
  HWND second = add(L"Second");
  EXPECT_TRUE(listed(first));
  EXPECT_TRUE(listed(second));
  for (HWND h : {first, second}) {
    const auto image = system.process_image(from_hwnd(h));
    ASSERT_EQ(image.status, ProcessImage::Outcome::Ok);
    EXPECT_TRUE(image.path.size() > 4 && image.path.substr(image.path.size() - 4) == u".exe");
    EXPECT_NE(image.path.find(u"window_system_test.exe"), std::u16string::npos);
    EXPECT_EQ(system.process_id(from_hwnd(h)), std::optional<std::uint64_t>(GetCurrentProcessId()));
  }
}

TEST_F(Windows, OuterRectangleIsTheWindowFrame) {
  HWND hwnd = add(L"Placed");
  SetWindowPos(hwnd, nullptr, 120, 80, 500, 350, SWP_NOZORDER | SWP_NOACTIVATE);
  const auto rect = system.outer_rect(from_hwnd(hwnd));
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->left, 120);
  EXPECT_EQ(rect->top, 80);
  EXPECT_EQ(rect->right - rect->left, 500);
  EXPECT_EQ(rect->bottom - rect->top, 350);
}

TEST_F(Windows, AClosedWindowHasNoRectangleAndCannotBeBroughtToTheFront) {
  HWND hwnd = make_window(L"Gone");
  const auto handle = from_hwnd(hwnd);
  DestroyWindow(hwnd);
  EXPECT_EQ(system.outer_rect(handle), std::nullopt);
  EXPECT_FALSE(system.bring_to_front(handle));
  EXPECT_FALSE(system.bring_to_front(0));
  EXPECT_FALSE(system.has_input_focus(handle));
  EXPECT_FALSE(system.wait_for_input_focus(handle, std::chrono::seconds(10)));
  // A closed window has no process: its handle names nobody's window now.
  EXPECT_EQ(system.process_id(handle), std::nullopt);
  EXPECT_EQ(system.process_id(0), std::nullopt);
}

TEST_F(Windows, AChatProgramIsSeenUnderItsImageNameAndComesToTheFront) {
  test_support::ChatWindow chat(L"Telegram.exe", L"Chat \u00e9t\u00e9");
  ASSERT_TRUE(chat.hwnd);
  const auto handle = from_hwnd(chat.hwnd);
  const auto image = system.process_image(handle);
  ASSERT_EQ(image.status, ProcessImage::Outcome::Ok);
  const auto name = image.path.substr(image.path.rfind(u'\\') + 1);
  EXPECT_EQ(name, u"Telegram.exe");
  EXPECT_EQ(system.process_id(handle), std::optional<std::uint64_t>(GetProcessId(chat.child->info.hProcess)));
  EXPECT_EQ(utf16_to_utf8(system.title(handle)), "Chat \xC3\xA9t\xC3\xA9");

  ASSERT_TRUE(system.bring_to_front(handle));
  EXPECT_TRUE(system.wait_for_input_focus(handle, std::chrono::seconds(10)));
  EXPECT_TRUE(test_support::wait_until([&] { return system.has_input_focus(handle); }));
  EXPECT_EQ(system.foreground_window(), handle);
}

TEST(SystemErrors, OpenProcessErrorsCarryTheHresultInParentheses) {
  const std::string denied = win32::hresult_error_text(ERROR_ACCESS_DENIED);
  const std::string suffix = " (0x80070005)";
  ASSERT_GT(denied.size(), suffix.size());
  EXPECT_EQ(denied.substr(denied.size() - suffix.size()), suffix) << denied;
  EXPECT_NE(denied.front(), '(');  // the system's message comes first
  // A code the system has no message for is the HRESULT alone.
  EXPECT_EQ(win32::hresult_error_text(0xFFFF), "0x8007FFFF");
  EXPECT_EQ(win32::system_error_text(0xFFFF), "os error 65535: unknown error");
}
