// The delivery and copy sequences on the fake platform: clipboard writes,
// pauses, keys and printed lines in their exact order, and where each
// failure stops a sequence.
#include "fake_delivery_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace velbrook;
using namespace velbrook::host;
using namespace velbrook::test;
using platform::Key;
using platform::KeyDirection;
using platform::fake::app_window;

namespace {

constexpr std::uint64_t kChat = 42;

class Delivery : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velbrook-delivery-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    png_ = write("photo.PNG", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    pdf_ = write("doc.pdf", "%PDF-1.4");
    not_image_ = write("notes.png", "just text");
    f_.platform.add_window(app_window(kChat, u"Chat", u"/opt/Telegram.exe"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& content) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string missing(const std::string& name) const { return (dir_ / name).string(); }

  Result<void> send_text(const std::string& text, KeyAction action = KeyAction::PasteAndSend) {
    return run_task(deliver_text(f_.env, action, kChat, text));
  }
  std::vector<std::string> log() const { return f_.platform.log(); }

  FakeDeliveryEnv f_;
  std::filesystem::path dir_;
  std::string png_, pdf_, not_image_;
};

// Without the debug switch the printed lines name lengths, never a phrase's text.
TEST_F(Delivery, PrintedLinesHoldNoPhraseTextByDefault) {
  f_.env.print_texts = false;
  ASSERT_TRUE(send_text("secret 1234\nfile://" + pdf_));
  ASSERT_TRUE(run_task(copy_text(f_.env, "secret 1234")));
  std::vector<std::string> printed;
  for (const std::string& line : log())
    if (line.starts_with("print ")) printed.push_back(line);
  EXPECT_EQ(printed, (std::vector<std::string>{"print text_content: 11 bytes", "print file_paths: 1 paths",
                                               "print Successfully sent text 11 bytes to window: 42",
                                               "print Successfully set file to clipboard: " + pdf_,
                                               "print Successfully sent file '" + pdf_ + "' to window: 42",
                                               "print Successfully copied text 11 bytes to clipboard"}));
}

TEST_F(Delivery, SendTextDeliversMessageThenEachAttachment) {
  ASSERT_TRUE(send_text("Hello\nfile://" + png_ + "\nfile://" + pdf_));
  EXPECT_EQ(log(), concat({{"print text_content: Hello", "print file_paths: [\"" + png_ + "\", \"" + pdf_ + "\"]",
                            "clipboard text 'Hello'"},
                           paste_lines(kChat, true),
                           {"print Successfully sent text 'Hello' to window: 42", "wait 500",
                            "clipboard image png 14 bytes", "print Successfully set image file to clipboard: " + png_},
                           paste_lines(kChat, true),
                           {"print Successfully sent file '" + png_ + "' to window: 42", "wait 500",
                            "clipboard files [" + pdf_ + "]", "print Successfully set file to clipboard: " + pdf_},
                           paste_lines(kChat, true),
                           {"print Successfully sent file '" + pdf_ + "' to window: 42", "wait 500"}}));
}

TEST_F(Delivery, PasteTextPressesNoReturnAndPrintsNoDiagnostics) {
  ASSERT_TRUE(send_text("Hi\nfile://" + pdf_, KeyAction::Paste));
  EXPECT_EQ(log(), concat({{"clipboard text 'Hi'"},
                           paste_lines(kChat, false),
                           {"print Successfully pasted text 'Hi' to window: 42", "wait 500",
                            "clipboard files [" + pdf_ + "]", "print Successfully set file to clipboard: " + pdf_},
                           paste_lines(kChat, false),
                           {"print Successfully pasted file '" + pdf_ + "' to window: 42", "wait 500"}}));
}

TEST_F(Delivery, BlankTextTouchesNothing) {
  ASSERT_TRUE(send_text("\n  \r\n"));
  EXPECT_EQ(log(), (std::vector<std::string>{"print text_content: ", "print file_paths: []"}));
  EXPECT_EQ(f_.platform.clipboard_content(), "empty");
}

TEST_F(Delivery, OnlyAttachmentsHaveNoMessageStep) {
  ASSERT_TRUE(send_text("file://" + pdf_));
  EXPECT_EQ(log(), concat({{"print text_content: ", "print file_paths: [\"" + pdf_ + "\"]",
                            "clipboard files [" + pdf_ + "]", "print Successfully set file to clipboard: " + pdf_},
                           paste_lines(kChat, true),
                           {"print Successfully sent file '" + pdf_ + "' to window: 42", "wait 500"}}));
}

TEST_F(Delivery, FirstFailureStopsAndKeepsWhatWasDelivered) {
  struct Case {
    std::string second;
    std::string error;
  };
  for (const Case& c : {Case{"file://" + missing("gone.pdf"), "File does not exist: " + missing("gone.pdf")},
                        Case{"file://" + missing("gone.jpg"), "Image file does not exist: " + missing("gone.jpg")},
                        Case{"file://", "File does not exist: "}}) {
    f_.platform.clear_log();
    auto r = send_text("Msg\nfile://" + pdf_ + "\n" + c.second + "\nfile://" + pdf_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    // The message and the first of three attachments went.
    ASSERT_TRUE(r.failure().items);
    EXPECT_EQ(r.failure().items->sent, 2u);
    EXPECT_EQ(r.failure().items->total, 4u);
    const auto lines = log();
    // Message and first attachment went; nothing after the failure.
    EXPECT_EQ(lines.back(), "wait 500");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "key Return click"), 2);
  }
}

TEST_F(Delivery, NoKeysWithoutTheTargetInFront) {
  // Another program keeps the focus: the activation request is refused.
  f_.platform.refuse_activation(true);
  auto refused = run_task(deliver_text(f_.env, KeyAction::PasteAndSend, kChat, "Hi"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to set foreground window");
  EXPECT_EQ(log(), (std::vector<std::string>{"print text_content: Hi", "print file_paths: []", "clipboard text 'Hi'",
                                             "front 42 refused"}));
}

// A handle is the attached window only with the process it had when it was
// recorded: a closed window, or its id taken by another program's window,
// gets no key, and the delivery says the chat window was closed.
TEST_F(Delivery, KeysOnlyIntoTheWindowThatWasAttached) {
  const std::string closed = "The chat window was closed. Bring the chat window to the front and try again.";
  struct Case {
    std::string name;
    std::function<void(FakeDeliveryEnv&)> arrange;
    bool delivered;
  };
  auto reopen = [](FakeDeliveryEnv& f, std::uint64_t pid, std::u16string image) {
    f.platform.close_window(kChat);
    auto w = app_window(kChat, u"Other", std::move(image));
    w.pid = pid;
    f.platform.add_window(w);
  };
  const std::vector<Case> cases = {
      {"recorded and unchanged", [](FakeDeliveryEnv&) {}, true},
      {"closed", [](FakeDeliveryEnv& f) { f.platform.close_window(kChat); }, false},
      {"id taken by another program", [&](FakeDeliveryEnv& f) { reopen(f, 5000, u"/usr/bin/bash"); }, false},
      {"id taken by a new process of the same program",
       [&](FakeDeliveryEnv& f) { reopen(f, 5000, u"/opt/Telegram.exe"); }, false},
      {"id taken by another image of the same process",
       [&](FakeDeliveryEnv& f) { reopen(f, 1000 + kChat, u"/bin/sh"); }, false},
      {"reported destroyed by the window manager", [](FakeDeliveryEnv& f) { f.known.mark_gone(kChat); }, false},
  };
  for (const Case& c : cases) {
    FakeDeliveryEnv f;
    f.platform.add_window(app_window(kChat, u"Chat", u"/opt/Telegram.exe"));
    const auto identity = read_identity(f.platform.windows(), kChat);
    ASSERT_TRUE(identity) << c.name;
    f.known.record(*identity);
    c.arrange(f);
    auto r = run_task(deliver_text(f.env, KeyAction::PasteAndSend, kChat, "Hi"));
    const auto lines = f.platform.log();
    const bool any_key = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("key ", 0) == 0 || l.rfind("front ", 0) == 0 || l == "release modifiers";
    });
    EXPECT_EQ(static_cast<bool>(r), c.delivered) << c.name;
    EXPECT_EQ(any_key, c.delivered) << c.name;
    if (c.delivered) continue;
    EXPECT_EQ(r.error(), closed) << c.name;
    EXPECT_EQ(r.failure().logged,
              "window 42 is gone or now belongs to another process before it was asked to the front; no key was sent")
        << c.name;
  }
}

// A handle the pages were never given still has to name a window whose
// process can be read (a closed window, one without a process id).
TEST_F(Delivery, UnrecordedWindowsNeedAReadableIdentity) {
  auto no_pid = app_window(8, u"Chat", u"/opt/Telegram.exe");
  no_pid.pid.reset();
  f_.platform.add_window(no_pid);
  for (std::uint64_t hwnd : {std::uint64_t{8}, std::uint64_t{99}}) {
    f_.platform.clear_log();
    auto r = run_task(deliver_file(f_.env, KeyAction::Paste, hwnd, pdf_));
    ASSERT_FALSE(r) << hwnd;
    EXPECT_EQ(r.error(), "The chat window was closed. Bring the chat window to the front and try again.");
    const auto lines = log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("key ", 0) == 0; }),
              0);
  }
  // kChat was never recorded either, and is a readable window: delivered.
  EXPECT_TRUE(run_task(deliver_file(f_.env, KeyAction::Paste, kChat, pdf_)));
}

// The most recent windows are kept; the oldest is dropped to make room, and
// its handle is answered so that its watch can end.
TEST(KnownWindows, KeepTheMostRecentAndSayWhichWasDropped) {
  KnownWindows known;
  for (std::uint64_t h = 1; h <= KnownWindows::kCapacity; ++h) EXPECT_FALSE(known.record({h, h, u"/a"}));
  EXPECT_FALSE(known.record({1, 1, u"/a"}));  // recorded again: now the newest
  EXPECT_EQ(known.record({100, 100, u"/a"}), std::optional<std::uint64_t>(2));
}

// The window manager's answer is awaited after each activation request; a
// request it drops is made once more, halfway through the bound.
TEST_F(Delivery, FocusIsConfirmedAndAskedForOnceMore) {
  const std::vector<std::string> first_request = {"front 7", "block 50", "focus wait 7 500 none", "front 7"};
  struct Case {
    std::string name;
    int ignored_activations;
    bool takes_focus;
    std::vector<std::string> lines;  // up to the first key, or the whole log on failure
    bool delivered;
  };
  for (const Case& c : {
           Case{"in front at once",
                0,
                true,
                {"front 7", "block 50", "focus wait 7 500 held", "release modifiers"},
                true},
           Case{"first request dropped", 1, true,
                concat({first_request, {"focus wait 7 500 held", "release modifiers"}}), true},
           Case{"both requests dropped", 2, true, concat({first_request, {"focus wait 7 500 none"}}), false},
           Case{"another program keeps the focus", 0, false, concat({first_request, {"focus wait 7 500 none"}}), false},
       }) {
    f_.platform.clear_log();
    f_.platform.close_window(7);
    auto window = app_window(7, u"Chat 2", u"/opt/Telegram.exe");
    window.ignored_activations = c.ignored_activations;
    window.takes_focus = c.takes_focus;
    f_.platform.add_window(window);
    f_.platform.set_foreground(kChat);
    auto r = run_task(deliver_file(f_.env, KeyAction::PasteAndSend, 7, pdf_));
    ASSERT_EQ(bool(r), c.delivered) << c.name;
    auto lines = log();
    lines.erase(lines.begin(), lines.begin() + 3);  // the clipboard write, its line and the 200 ms wait
    if (c.delivered) {
      lines.resize(c.lines.size());
    } else {
      EXPECT_EQ(r.error(), "Failed to set foreground window") << c.name;
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// Return waits for the chat program to fetch the pasted content. Where it
// never does while the host still owns the clipboard, it has not taken the
// text: no Return, and the send fails with its own refusal. Where another
// program serves the clipboard, or the fetch cannot be seen, the fixed pause
// alone; its log line comes once per window.
TEST_F(Delivery, ReturnFollowsTheFetchOrTheFixedPause) {
  const std::vector<std::string> keys = {"release modifiers", "key Control press", "key V click",
                                         "key Control release"};
  const std::string unfetched =
      "log delivery: window 7 did not fetch the pasted content within 1000 ms, and another program (a clipboard "
      "manager) serves the clipboard; the fixed pause follows";
  const std::string not_taken = "The chat window did not take the text. Press Enter in the chat window to send it.";
  struct Case {
    std::string name;
    KeyAction action;
    bool fetches_paste;
    bool sees_fetches;  // false: the clipboard cannot see fetches, as on Windows
    bool taken_over;    // a clipboard manager serves the content
    std::vector<std::string> after_keys;
    std::string error;  // empty: delivered
  };
  const auto send = KeyAction::PasteAndSend;
  for (const Case& c : {
           Case{"fetched", send, true, true, false, {"fetch wait 1000 answered", "block 100", "key Return click"}, ""},
           Case{"not taken, still owned", send, false, true, false, {"fetch wait 1000 none"}, not_taken},
           Case{
               "pasted only, not taken", KeyAction::Paste, false, true, false, {"fetch wait 1000 none", unfetched}, ""},
           Case{"served by a clipboard manager",
                send,
                false,
                true,
                true,
                {"fetch wait 1000 none", unfetched, "block 100", "key Return click"},
                ""},
           Case{"fetch not seen", send, true, false, false, {"block 100", "key Return click"}, ""},
       }) {
    FakeDeliveryEnv f;
    auto window = app_window(7, u"Chat", u"/opt/Telegram.exe");
    window.fetches_paste = c.fetches_paste;
    f.platform.add_window(window);
    f.platform.see_fetches(c.sees_fetches);
    f.platform.take_clipboard_over(c.taken_over);
    const std::string done = c.action == send ? "sent" : "pasted";
    std::vector<std::string> expected;
    for (int round = 0; round < 2; ++round) {
      auto r = run_task(deliver_file(f.env, c.action, 7, pdf_));
      EXPECT_EQ(r ? "" : r.error(), c.error) << c.name;
      if (!r) EXPECT_EQ(r.failure().refusal, Refusal::NotTaken) << c.name;
      auto after = c.after_keys;
      // The second delivery to the same window logs nothing again.
      if (round > 0) std::erase(after, unfetched);
      expected = concat({expected,
                         {"clipboard files [" + pdf_ + "]", "print Successfully set file to clipboard: " + pdf_,
                          "wait 200", "front 7", "block 50", "focus wait 7 500 held"},
                         keys,
                         after});
      if (r) expected.push_back("print Successfully " + done + " file to window: 7");
    }
    EXPECT_EQ(f.platform.log(), expected) << c.name;
  }
}

// A window closed while it takes the paste: the focus went to the window
// below, and the Return goes nowhere, not even into that window.
TEST_F(Delivery, WindowClosedAfterThePasteGetsNoReturn) {
  auto window = app_window(7, u"Chat", u"/opt/Telegram.exe");
  window.closes_after_paste = true;
  f_.platform.add_window(window);
  auto r = run_task(deliver_text(f_.env, KeyAction::PasteAndSend, 7, "Hi"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The chat window was closed. Bring the chat window to the front and try again.");
  EXPECT_EQ(f_.platform.foreground(), kChat);
  const auto lines = log();
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"fetch wait 1000 answered", "block 100"}));
  EXPECT_EQ(r.failure().logged, "window 7 is gone or now belongs to another process after Ctrl+V; no Return was sent");
}

// A phrase cut part way by its window closing says how many of its items
// went; one that stops at its first item says none.
TEST_F(Delivery, ACutPhraseCountsTheItemsThatWent) {
  struct Case {
    std::string name;
    int close_after_waits;  // the window closes in the pause after this many items
    std::optional<std::pair<std::size_t, std::size_t>> items;
  };
  for (const Case& c : {Case{"closed after the message", 1, std::pair<std::size_t, std::size_t>{1, 3}},
                        Case{"closed after two items", 2, std::pair<std::size_t, std::size_t>{2, 3}},
                        Case{"closed before anything went", 0, std::nullopt}}) {
    FakeDeliveryEnv f;
    f.platform.add_window(app_window(kChat, u"Chat", u"/opt/Telegram.exe"));
    if (c.close_after_waits == 0) f.platform.close_window(kChat);
    int waits = 0;
    DeliveryEnv env = f.env;
    env.wait = [&](std::chrono::milliseconds) -> asio::awaitable<void> {
      if (++waits == c.close_after_waits) f.platform.close_window(kChat);
      co_return;
    };
    auto r = run_task(deliver_text(env, KeyAction::PasteAndSend, kChat, "Msg\nfile://" + pdf_ + "\nfile://" + pdf_));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.failure().refusal, Refusal::WindowGone) << c.name;
    if (!c.items) {
      EXPECT_FALSE(r.failure().items) << c.name;
      continue;
    }
    ASSERT_TRUE(r.failure().items) << c.name;
    EXPECT_EQ(std::pair(r.failure().items->sent, r.failure().items->total), *c.items) << c.name;
    const auto lines = f.platform.log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "key Return click"), static_cast<long>(c.items->first)) << c.name;
  }
}

TEST_F(Delivery, KeyFailuresNameTheirStepAndReleaseControl) {
  struct Case {
    Key key;
    KeyDirection direction;
    std::string error;
    std::vector<std::string> tail;  // the log's end
  };
  const std::string cause = "Simulate(\"not all input events were sent\")";
  for (const Case& c : {
           Case{Key::Control, KeyDirection::Press, "Failed to press Control: " + cause, {"key Control press failed"}},
           Case{Key::V,
                KeyDirection::Click,
                "Failed to press V: " + cause,
                {"key V click failed", "key Control release"}},
           Case{Key::Control,
                KeyDirection::Release,
                "Failed to release Control: " + cause,
                {"key Control release failed", "key Control release"}},
           Case{Key::Return,
                KeyDirection::Click,
                "Failed to press Return: " + cause,
                {"block 100", "key Return click failed"}},
       }) {
    f_.platform.clear_log();
    f_.platform.fail_key(c.key, c.direction, {"Simulate", "not all input events were sent"});
    auto r = run_task(deliver_file(f_.env, KeyAction::PasteAndSend, kChat, pdf_));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    const auto lines = log();
    ASSERT_GE(lines.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - c.tail.size(), lines.end()), c.tail) << c.error;
  }
}

TEST_F(Delivery, KeyboardThatCannotBeCreated) {
  f_.platform.fail_keyboard_creation("no XTest");
  auto r = run_task(deliver_file(f_.env, KeyAction::Paste, kChat, pdf_));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Failed to create the keyboard simulator: no XTest");
}

TEST_F(Delivery, HeldModifiersAreReleasedBeforeTheFirstKey) {
  f_.platform.hold_modifiers({"Shift_L", "Control_R"});
  ASSERT_TRUE(run_task(deliver_file(f_.env, KeyAction::PasteAndSend, kChat, pdf_)));
  const auto lines = log();
  auto release = std::find(lines.begin(), lines.end(), "release modifiers Shift_L Control_R");
  auto control = std::find(lines.begin(), lines.end(), "key Control press");
  ASSERT_NE(release, lines.end());
  EXPECT_LT(release, control);
}

TEST_F(Delivery, ImageCommands) {
  // The file wins over the Base64 text.
  ASSERT_TRUE(run_task(deliver_image(f_.env, KeyAction::PasteAndSend, kChat, png_, std::string("!!"))));
  EXPECT_EQ(log(), concat({{"clipboard image png 14 bytes", "print Successfully set image file to clipboard: " + png_,
                            "wait 200"},
                           paste_lines(kChat, true),
                           {"print Successfully sent image to window: 42"}}));

  f_.platform.clear_log();
  ASSERT_TRUE(run_task(deliver_image(f_.env, KeyAction::Paste, kChat, std::nullopt, std::string("R0lGODlh"))));
  EXPECT_EQ(log(),
            concat({{"clipboard image gif 6 bytes", "print Successfully set base64 image to clipboard", "wait 200"},
                    paste_lines(kChat, false),
                    {"print Successfully pasted image to window: 42"}}));

  struct Failure {
    std::optional<std::string> file;
    std::optional<std::string> base64;
    std::string error;
  };
  for (const Failure& c : {
           Failure{std::nullopt, std::nullopt, "Either file_path or base64_image must be provided"},
           Failure{std::nullopt, std::string("data:image/png;base64,iVBORw0KGgo="),
                   "Failed to set clipboard image: Invalid symbol 58, offset 4."},
           Failure{std::nullopt, std::string("R0lG\nODlh"),
                   "Failed to set clipboard image: Invalid symbol 10, offset 4."},
           Failure{std::nullopt, std::string("AAAA"),
                   "Failed to set clipboard image: The image format could not be determined"},
           Failure{not_image_, std::nullopt,
                   "Failed to set clipboard image from file: The image format could not be determined"},
           Failure{missing("x.png"), std::nullopt, "Image file does not exist: " + missing("x.png")},
           Failure{dir_.string(), std::nullopt, "Failed to read image file: Is a directory (os error 21)"},
       }) {
    f_.platform.clear_log();
    auto r = run_task(deliver_image(f_.env, KeyAction::PasteAndSend, kChat, c.file, c.base64));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(f_.platform.clipboard_content(), "clipboard image gif 6 bytes") << "the clipboard keeps its content";
    for (const auto& line : log()) EXPECT_FALSE(line.starts_with("key ")) << line;
  }
}

TEST_F(Delivery, FileCommandsSendImagesAndFoldersAsFiles) {
  ASSERT_TRUE(run_task(deliver_file(f_.env, KeyAction::Paste, kChat, png_)));
  EXPECT_EQ(log(),
            concat({{"clipboard files [" + png_ + "]", "print Successfully set file to clipboard: " + png_, "wait 200"},
                    paste_lines(kChat, false),
                    {"print Successfully pasted file to window: 42"}}));
  ASSERT_TRUE(run_task(deliver_file(f_.env, KeyAction::PasteAndSend, kChat, dir_.string())));
  EXPECT_EQ(log().back(), "print Successfully sent file to window: 42");

  f_.platform.clear_log();
  auto r = run_task(deliver_file(f_.env, KeyAction::Paste, kChat, missing("none.txt")));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "File does not exist: " + missing("none.txt"));
  EXPECT_TRUE(log().empty());
}

TEST_F(Delivery, CopyCommands) {
  ASSERT_TRUE(run_task(copy_text(f_.env, "Hi\nfile://" + pdf_)));
  ASSERT_TRUE(run_task(copy_file(f_.env, pdf_)));
  ASSERT_TRUE(run_task(copy_image_file(f_.env, png_)));
  ASSERT_TRUE(run_task(copy_image_base64(f_.env, "R0lGODlh")));
  ASSERT_TRUE(run_task(copy_text(f_.env, "")));
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "clipboard text 'Hi\nfile://" + pdf_ + "'",
                       "print Successfully copied text 'Hi\nfile://" + pdf_ + "' to clipboard",
                       "clipboard files [" + pdf_ + "]",
                       "print Successfully copied file to clipboard: " + pdf_,
                       "clipboard image png 14 bytes",
                       "print Successfully copied image file to clipboard: " + png_,
                       "clipboard image gif 6 bytes",
                       "print Successfully copied image to clipboard",
                       "clipboard text ''",
                       "print Successfully copied text '' to clipboard",
                   }));

  f_.platform.fail_clipboard("set text error, code = busy");
  EXPECT_EQ(run_task(copy_text(f_.env, "x")).error(), "Failed to set clipboard text: set text error, code = busy");
  EXPECT_EQ(run_task(copy_file(f_.env, pdf_)).error(), "Failed to set clipboard file: set text error, code = busy");
  EXPECT_EQ(run_task(copy_image_file(f_.env, png_)).error(),
            "Failed to set clipboard image from file: set text error, code = busy");
  EXPECT_EQ(run_task(copy_image_base64(f_.env, "R0lGODlh")).error(),
            "Failed to set clipboard image: set text error, code = busy");
}

// Two deliveries at once: with real (short) pauses between their steps, the
// lock keeps each one's writes and keys together.
TEST_F(Delivery, OverlappingDeliveriesDoNotInterleave) {
  f_.env.wait = [](std::chrono::milliseconds) -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(5));
    co_await timer.async_wait(asio::use_awaitable);
  };
  asio::io_context io;
  std::vector<std::future<Result<void>>> results;
  for (const char* message : {"first", "second", "third"})
    results.push_back(
        asio::co_spawn(io, deliver_text(f_.env, KeyAction::Paste, kChat, message + std::string("\nfile://") + pdf_),
                       asio::use_future));
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&io] { io.run(); });
  for (auto& t : threads) t.join();
  for (auto& r : results) EXPECT_TRUE(r.get());

  // Each message's text write is followed by its own attachment before the next text.
  std::vector<std::string> writes;
  for (const auto& line : log())
    if (line.starts_with("clipboard ")) writes.push_back(line.substr(10, 4));
  EXPECT_EQ(writes, (std::vector<std::string>{"text", "file", "text", "file", "text", "file"}));
}

TEST(Base64, StrictStandardForm) {
  struct Case {
    std::string text;
    std::string decoded;  // when valid
    std::string error;    // else
  };
  for (const Case& c :
       {Case{"", "", ""}, Case{"QQ==", "A", ""}, Case{"QUI=", "AB", ""}, Case{"QUJD", "ABC", ""},
        Case{"QQ", "", "Invalid padding"}, Case{"QQ=", "", "Invalid padding"},
        Case{"Q===", "", "Invalid input length."}, Case{"QR==", "", "Invalid last symbol 82, offset 1."},
        Case{"QU-D", "", "Invalid symbol 45, offset 2."}, Case{"QQ=A", "", "Invalid symbol 61, offset 2."},
        Case{" QUJD", "", "Invalid symbol 32, offset 0."}}) {
    auto r = decode_base64(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.text << ": " << r.error();
      EXPECT_EQ(r.value(), c.decoded);
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), c.error) << c.text;
    }
  }
}

}  // namespace
