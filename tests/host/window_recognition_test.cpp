// Which windows count as chat windows, and every check of the foreground
// recogniser, on the fake platform.
#include "recognition/window_recognition.hpp"

#include "platform/fake/fake_platform.hpp"

#include <gtest/gtest.h>

using namespace velbrook;
using namespace velbrook::host;
using platform::ProcessImage;
using platform::fake::app_window;
using platform::fake::FakePlatform;
using platform::fake::FakeWindow;

namespace {

// One row of the table: the process name, whether browsers count, and the expected answer.
struct NameCase {
  std::string process_name;
  bool include_browsers;
  bool expected;
};

class CandidateNames : public testing::TestWithParam<NameCase> {};

TEST_P(CandidateNames, MatchByLowerCaseSubstring) {
  const auto& c = GetParam();
  // The initializer fills WindowInfo's title, process_name and hwnd. Only the process name and the
  // browser flag decide the result.
  EXPECT_EQ(is_candidate_window({"t", c.process_name, 1}, c.include_browsers), c.expected) << c.process_name;
}

// The table shows the rules. Case is ignored. A list entry found inside a longer name still
// matches. Browser names match only when include_browsers is set. A name without its ".exe" never
// matches, and neither do the host's own name or the empty string.
INSTANTIATE_TEST_SUITE_P(Table, CandidateNames,
                         testing::Values(NameCase{"Telegram.exe", false, true}, NameCase{"TELEGRAM.EXE", false, true},
                                         NameCase{"potato.exe", false, true}, NameCase{"Potato.exe", false, true},
                                         NameCase{"pipeline.exe", false, true}, NameCase{"offline.exe", false, true},
                                         NameCase{"msedge.exe", false, false}, NameCase{"msedge.exe", true, true},
                                         NameCase{"chrome.exe", false, false}, NameCase{"firefox.exe", true, true},
                                         NameCase{"notepad.exe", true, false}, NameCase{"telegram", false, false},
                                         NameCase{"velbrook", true, false}, NameCase{"", true, false}));

// matches_process_list looks only in the table it is given. The sizes are fixed here, so adding or
// removing an entry makes this test fail.
TEST(MatchesProcessList, UsesTheGivenTableOnly) {
  EXPECT_TRUE(matches_process_list("MSEDGE.EXE", kBrowserProcessNames));
  EXPECT_FALSE(matches_process_list("msedge.exe", kImProcessNames));
  EXPECT_TRUE(matches_process_list("LetsTalkApplication.EXE", kImProcessNames));
  EXPECT_EQ(kImProcessNames.size(), 20u);
  EXPECT_EQ(kBrowserProcessNames.size(), 3u);
}

// A fake window whose process path matches the chat list; its title defaults to "Chat".
FakeWindow chat(platform::WindowHandle h, std::u16string title = u"Chat") {
  return app_window(h, std::move(title), u"C:\\Apps\\Telegram.exe");
}

struct ForegroundCase {
  const char* name;
  // Changes the window before it is given to the fake.
  std::function<void(FakeWindow&)> change;
  // An empty string means the window must be recognised.
  std::string expected_error;  // empty: recognised
};

class ForegroundChecks : public testing::TestWithParam<ForegroundCase> {};

TEST_P(ForegroundChecks, EachCheckHasItsText) {
  FakePlatform fake;
  FakeWindow w = chat(7);
  // The change is made before add_window, so the fake gets the altered window.
  GetParam().change(w);
  fake.add_window(w);
  fake.set_foreground(7);
  auto found = find_active_im_window(fake.windows(), false);
  if (GetParam().expected_error.empty()) {
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found.value().hwnd, 7u);
  } else {
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), GetParam().expected_error);
    // Whichever check failed, the page hears that no chat window is in front.
    EXPECT_EQ(found.failure().refusal, Refusal::NotChatWindow);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForegroundChecks,
    testing::Values(
        ForegroundCase{"Width300",
                       [](FakeWindow& w) {
                         // The width is right minus left: 292 - (-8) = 300. That is the smallest
                         // width accepted, and a negative left edge is fine.
                         w.rect = platform::ScreenRect{-8, 0, 292, 500};
                       },
                       ""},
        ForegroundCase{"Width299",
                       [](FakeWindow& w) {
                         // A width of 299 is refused.
                         w.rect = platform::ScreenRect{0, 0, 299, 500};
                       },
                       "Window width is too small to be considered an IM window"},
        ForegroundCase{"Invisible", [](FakeWindow& w) { w.visible = false; }, "Foreground window is not visible"},
        ForegroundCase{"Owned", [](FakeWindow& w) { w.owner = 3; }, "Foreground window is not a main window"},
        ForegroundCase{"Child", [](FakeWindow& w) { w.parent = 3; }, "Foreground window is not a main window"},
        ForegroundCase{"NoRect", [](FakeWindow& w) { w.rect.reset(); }, "Failed to get window rectangle"},
        ForegroundCase{"EmptyTitle", [](FakeWindow& w) { w.title.clear(); }, "Failed to get window title"},
        ForegroundCase{"OpenFails",
                       [](FakeWindow& w) {
                         w.image.status = ProcessImage::Outcome::OpenFailed;
                         // The text from the failed open is appended to the error message.
                         w.image.open_error = "Access is denied. (0x80070005)";
                       },
                       "Failed to open process: Access is denied. (0x80070005)"},
        ForegroundCase{"QueryFails", [](FakeWindow& w) { w.image.status = ProcessImage::Outcome::QueryFailed; },
                       "Failed to get process name"},
        ForegroundCase{"PathTooLong",
                       [](FakeWindow& w) { w.image.path = std::u16string(1011, u'a') + u"\\Telegram.exe"; },
                       "Failed to get process name"},
        ForegroundCase{"OwnMainWindow", [](FakeWindow& w) { w.image.path = u"/opt/velbrook/velbrook"; },
                       "Active window is not an IM application or supported browser"},
        ForegroundCase{"Browser", [](FakeWindow& w) { w.image.path = u"C:\\Edge\\msedge.exe"; },
                       "Active window is not an IM application or supported browser"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindActiveImWindow, ChecksRunInOrderAndBrowsersNeedTheSetting) {
  FakePlatform fake;
  // With nothing in front, the call fails with its own message and the same refusal kind.
  auto none = find_active_im_window(fake.windows(), true);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No foreground window found");
  EXPECT_EQ(none.failure().refusal, Refusal::NotChatWindow);

  // Invisible and too narrow: the earlier check speaks.
  FakeWindow w = chat(5, u"");
  w.visible = false;
  w.rect = platform::ScreenRect{0, 0, 10, 10};
  fake.add_window(w);
  fake.set_foreground(5);
  EXPECT_EQ(find_active_im_window(fake.windows(), false).error(), "Foreground window is not visible");

  fake.add_window(app_window(6, u"Search - Edge", u"C:\\Edge\\msedge.exe"));
  fake.set_foreground(6);
  auto browser = find_active_im_window(fake.windows(), true);
  ASSERT_TRUE(browser);
  // process_name is only the file name from the path.
  EXPECT_EQ(browser.value().process_name, "msedge.exe");
  EXPECT_EQ(browser.value().title, "Search - Edge");
}

// Only the windows that pass every step survive, in the order they were added. Those steps are
// visible, main window, non-empty title, process opened, path short enough, and name on the list.
// Width is not checked here.
TEST(ListCandidateWindows, KeepsZOrderAndSkipsWhatFailsAStep) {
  FakePlatform fake;
  fake.add_window(chat(1, u"First"));
  FakeWindow hidden = chat(2);
  hidden.visible = false;
  fake.add_window(hidden);
  FakeWindow dialog = chat(3);
  dialog.owner = 1;
  fake.add_window(dialog);
  fake.add_window(chat(4, u""));
  FakeWindow closed = chat(5);
  closed.image.status = ProcessImage::Outcome::OpenFailed;
  fake.add_window(closed);
  fake.add_window(app_window(6, u"Notes", u"/usr/bin/notepad.exe"));
  fake.add_window(app_window(7, u"Web", u"/usr/bin/chrome.exe"));
  FakeWindow narrow = chat(8, u"Second");  // the width limit is the recogniser's only
  narrow.rect = platform::ScreenRect{0, 0, 10, 10};
  fake.add_window(narrow);
  FakeWindow long_path = chat(9);
  // 1020 + 13 = 1033 units, so this window is skipped like a failed query.
  long_path.image.path = std::u16string(1020, u'x') + u"/Telegram.exe";
  fake.add_window(long_path);

  auto list = list_candidate_windows(fake.windows(), false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].hwnd, 1u);
  EXPECT_EQ(list[0].title, "First");
  EXPECT_EQ(list[0].process_name, "Telegram.exe");
  EXPECT_EQ(list[1].hwnd, 8u);

  // With browsers allowed, chrome.exe (handle 7) joins, placed between 1 and 8.
  auto with_browsers = list_candidate_windows(fake.windows(), true);
  ASSERT_EQ(with_browsers.size(), 3u);
  EXPECT_EQ(with_browsers[1].hwnd, 7u);
  EXPECT_EQ(with_browsers[1].process_name, "chrome.exe");

  FakePlatform empty;
  EXPECT_TRUE(list_candidate_windows(empty.windows(), true).empty());
}

TEST(WindowTitles, CutTo255UnitsAndReplaceUnpairedSurrogates) {
  FakePlatform fake;
  // 254 units, then a surrogate pair that the cut splits.
  std::u16string title(254, u'a');
  // The emoji is a surrogate pair at units 255 and 256. A cut at 255 units keeps only its high
  // half.
  title += u"\U0001F600";
  title += std::u16string(50, u'b');
  fake.add_window(chat(1, title));
  fake.set_foreground(1);
  auto found = find_active_im_window(fake.windows(), false);
  ASSERT_TRUE(found);
  // The lone high surrogate becomes U+FFFD, bytes EF BF BD in UTF-8, and the rest of the title is
  // dropped.
  EXPECT_EQ(found.value().title, std::string(254, 'a') + "\xEF\xBF\xBD");

  FakePlatform slash;
  slash.add_window(app_window(2, u"T", u"/opt/tg/Telegram.exe"));
  // A forward slash also separates the file name from its directory.
  EXPECT_EQ(list_candidate_windows(slash.windows(), false).at(0).process_name, "Telegram.exe");
}

TEST(WindowRectAndActive, AnswerForTheGivenHandle) {
  FakePlatform fake;
  FakeWindow w = chat(3);
  w.rect = platform::ScreenRect{-1928, -8, -8, 1072};
  fake.add_window(w);
  auto rect = window_rect(fake.windows(), 3);
  ASSERT_TRUE(rect);
  // Negative coordinates pass through unchanged, and the JSON keys come in the order left, top,
  // right, bottom.
  EXPECT_EQ(to_json(rect.value()).dump(), R"({"left":-1928,"top":-8,"right":-8,"bottom":1072})");
  EXPECT_EQ(window_rect(fake.windows(), 4).error(), "Failed to get window rectangle");

  // Handle 0 counts as active exactly when no window is in front.
  EXPECT_TRUE(is_window_active(fake.windows(), 0));  // nothing in front
  EXPECT_FALSE(is_window_active(fake.windows(), 3));
  fake.set_foreground(3);
  EXPECT_TRUE(is_window_active(fake.windows(), 3));
  EXPECT_FALSE(is_window_active(fake.windows(), 0));
}

TEST(WindowInfoJson, HasItsThreeKeysInOrder) {
  // The largest 64-bit handle is written as an unsigned number without loss, and the quotes in the
  // title are escaped.
  const auto j = to_json(WindowInfo{"Chat \"1\"", "Telegram.exe", 18446744073709551615ull});
  EXPECT_EQ(j.dump(), R"({"title":"Chat \"1\"","process_name":"Telegram.exe","hwnd":18446744073709551615})");
}

}  // namespace
