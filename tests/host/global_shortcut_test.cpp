// Shortcut texts, and the X11 global hotkeys against a real X server: grabs
// held by another client, presses and releases synthesised with XTest, and
// releasing every lock-modifier variant. The X tests need DISPLAY.
#include "framework/plugins/global_shortcut/shortcut_text.hpp"
#include "platform/global_hotkeys.hpp"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace velbrook;
using namespace velbrook::framework;

struct TextCase {
  const char* text;
  const char* canonical;  // nullptr: refused with `error`
  const char* error;
};

const TextCase kTexts[] = {
    {"Ctrl+Shift+S", "Ctrl+Shift+S", nullptr},
    {"shift+ctrl+s", "Ctrl+Shift+S", nullptr},
    {"Alt+F2", "Alt+F2", nullptr},
    {"Meta+Alt+Shift+Ctrl+ARROWUP", "Ctrl+Shift+Alt+Meta+ArrowUp", nullptr},
    {"CommandOrControl+Space", "Ctrl+Space", nullptr},
    {"Ctrl+ ", "Ctrl+Space", nullptr},
    {"Ctrl+Shift++", "Ctrl+Shift++", nullptr},
    {"Shift+!", "Shift+!", nullptr},
    {"F24", "F24", nullptr},
    {"Ctrl+Shift", nullptr, "Invalid shortcut \"Ctrl+Shift\": it has no key"},
    {"Ctrl+A+B", nullptr, "Invalid shortcut \"Ctrl+A+B\": more than one key"},
    {"Ctrl+Foo", nullptr, "Invalid shortcut \"Ctrl+Foo\": unknown key \"Foo\""},
    {"Ctrl+F25", nullptr, "Invalid shortcut \"Ctrl+F25\": unknown key \"F25\""},
    {"Ctrl++S", nullptr, "Invalid shortcut \"Ctrl++S\": an empty part"},
    {"", nullptr, "Invalid shortcut \"\": expected modifiers and a key joined with +"},
};

TEST(ShortcutText, ReadsThePagesTexts) {
  for (const auto& c : kTexts) {
    SCOPED_TRACE(c.text);
    auto combo = parse_shortcut(c.text);
    if (c.canonical) {
      ASSERT_TRUE(combo.ok()) << combo.error();
      EXPECT_EQ(canonical_shortcut(combo.value()), c.canonical);
    } else {
      ASSERT_FALSE(combo.ok());
      EXPECT_EQ(combo.error(), c.error);
    }
  }
}

class X11Hotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    other_ = XOpenDisplay(nullptr);
    ASSERT_NE(other_, nullptr);
    std::string error;
    hotkeys_ = platform::open_global_hotkeys(
        [this](int id, bool pressed) {
          std::lock_guard lock(mutex_);
          events_.emplace_back(id, pressed);
          changed_.notify_all();
        },
        error);
    ASSERT_TRUE(hotkeys_) << error;
  }
  void TearDown() override {
    hotkeys_.reset();
    if (other_) XCloseDisplay(other_);
  }

  // Another client's grab; returns whether the server accepted it.
  bool other_grabs(KeySym sym, unsigned mask) {
    XSync(other_, False);
    static int error_code;
    error_code = 0;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
      error_code = e->error_code;
      return 0;
    });
    XGrabKey(other_, XKeysymToKeycode(other_, sym), mask, DefaultRootWindow(other_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other_, False);
    XSetErrorHandler(previous);
    return error_code == 0;
  }

  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(other_, XKeysymToKeycode(other_, sym), down, CurrentTime);
    XSync(other_, False);
  }

  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(3), [&] { return events_.size() >= count; });
  }

  Display* other_ = nullptr;
  std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, bool>> events_;
};

TEST_F(X11Hotkeys, ReportsAGrabThatAnotherClientHolds) {
  ASSERT_TRUE(other_grabs(XK_k, ControlMask | Mod1Mask));
  const auto combo = parse_shortcut("Ctrl+Alt+K").value();
  EXPECT_EQ(hotkeys_->grab(1, combo), "the combination is held by another application");

  XUngrabKey(other_, XKeysymToKeycode(other_, XK_k), ControlMask | Mod1Mask, DefaultRootWindow(other_));
  XSync(other_, False);
  EXPECT_EQ(hotkeys_->grab(1, combo), "");
}

// Libraries in the same process (the GL driver, the web engine) set
// Xlib's one process-wide error handler for a moment around requests of
// their own, from their own threads. An error of ours that arrives in such a
// moment still reaches the grab that caused it.
TEST_F(X11Hotkeys, ReportsAHeldGrabWhileAnotherThreadSwapsTheErrorHandler) {
  ASSERT_TRUE(other_grabs(XK_j, ControlMask | Mod1Mask));
  const auto combo = parse_shortcut("Ctrl+Alt+J").value();
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) {
      XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
      std::this_thread::yield();
      XSetErrorHandler(previous);
    }
  });
  int missed = 0;
  constexpr int kGrabs = 300;
  for (int id = 1; id <= kGrabs; ++id) {
    if (hotkeys_->grab(id, combo) != "the combination is held by another application") ++missed;
    hotkeys_->release(id);
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(missed, 0) << "of " << kGrabs << " grabs";
}

TEST_F(X11Hotkeys, ReportsThePressAndTheReleaseOnce) {
  ASSERT_EQ(hotkeys_->grab(7, parse_shortcut("Ctrl+Shift+Alt+F9").value()), "");
  key(XK_Control_L, true);
  key(XK_Shift_L, true);
  key(XK_Alt_L, true);
  key(XK_F9, true);
  key(XK_F9, true);          // a repeat of the held key
  key(XK_Control_L, false);  // a modifier let go first
  key(XK_F9, false);
  key(XK_Shift_L, false);
  key(XK_Alt_L, false);
  ASSERT_TRUE(wait_for(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(events_, (std::vector<std::pair<int, bool>>{{7, true}, {7, false}}));
}

TEST_F(X11Hotkeys, ReleasesEveryLockVariant) {
  const auto combo = parse_shortcut("Ctrl+Shift+Alt+F10").value();
  ASSERT_EQ(hotkeys_->grab(3, combo), "");
  for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    EXPECT_FALSE(other_grabs(XK_F10, ControlMask | ShiftMask | Mod1Mask | lock)) << "variant " << lock;
  hotkeys_->release(3);
  for (unsigned lock : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
    EXPECT_TRUE(other_grabs(XK_F10, ControlMask | ShiftMask | Mod1Mask | lock)) << "variant " << lock;
}

}  // namespace
