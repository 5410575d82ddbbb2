// The X11 window watch against a real X server: a watched window's moves
// and its destruction, and a change of the root's _NET_ACTIVE_WINDOW, each
// reach the listener; an unwatched window's do not; a window that is gone
// when it is watched is reported gone at once; the process id and the
// stacking hint of a window. Needs DISPLAY (scripts/test runs the host tests
// under Xvfb + openbox).
#include "platform/platform.hpp"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using namespace velbrook;
using platform::WindowChange;
using Kind = platform::WindowChange::Kind;

// What the listener heard, on the watch's thread, awaited by the test.
class Heard {
 public:
  void add(const WindowChange& change) {
    std::lock_guard lock(mutex_);
    changes_.push_back(change);
    cv_.notify_all();
  }
  // True once a change of `kind` for `window` arrived (within a generous bound).
  bool wait_for(Kind kind, Window window) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return has(kind, window); });
  }
  bool has(Kind kind, Window window) {
    for (const auto& c : changes_)
      if (c.kind == kind && c.window == window) return true;
    return false;
  }
  bool heard(Kind kind, Window window) {
    std::lock_guard lock(mutex_);
    return has(kind, window);
  }
  // Forgets what was heard so far.
  void clear() {
    std::lock_guard lock(mutex_);
    changes_.clear();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<WindowChange> changes_;
};

class X11WindowWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    platform_ = platform::create_platform();
    watch_ = platform_->watch_windows([this](const WindowChange& c) { heard_.add(c); });
    ASSERT_NE(watch_, nullptr);
  }
  void TearDown() override {
    watch_.reset();
    platform_.reset();
    if (display_) XCloseDisplay(display_);
  }

  Window make_window() {
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 40, 40, 300, 200, 0, 0, 0);
    const long pid = ::getpid();
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XSync(display_, False);
    return w;
  }

  Display* display_ = nullptr;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<platform::WindowWatch> watch_;
  Heard heard_;
};

TEST_F(X11WindowWatch, ReportsMovesAndTheEndOfWatchedWindowsOnly) {
  const Window watched = make_window();
  const Window other = make_window();
  watch_->watch(watched);
  XMoveWindow(display_, other, 90, 90);
  XMoveWindow(display_, watched, 120, 80);
  XSync(display_, False);
  ASSERT_TRUE(heard_.wait_for(Kind::Moved, watched));
  XDestroyWindow(display_, other);
  XDestroyWindow(display_, watched);
  XSync(display_, False);
  ASSERT_TRUE(heard_.wait_for(Kind::Gone, watched));
  EXPECT_FALSE(heard_.heard(Kind::Moved, other));
  EXPECT_FALSE(heard_.heard(Kind::Gone, other));
}

// A window manager's frame around the watched window: a move of the frame
// (what a drag by the title bar moves) and a change of the window's
// _NET_WM_STATE (maximised, restored) are news of the window; after a
// reparent into a new frame (the window manager restarted), the new frame's.
TEST_F(X11WindowWatch, ReportsMovesOfTheFrameAndStateChangesAndFollowsAReparent) {
  const Window root = DefaultRootWindow(display_);
  const Window first_frame = XCreateSimpleWindow(display_, root, 40, 40, 320, 240, 0, 0, 0);
  const Window second_frame = XCreateSimpleWindow(display_, root, 60, 60, 320, 240, 0, 0, 0);
  const Window client = make_window();
  XReparentWindow(display_, client, first_frame, 0, 20);
  XSync(display_, False);
  watch_->watch(client);

  struct Step {
    const char* name;
    std::function<void()> act;
  };
  const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  const Atom maximised = XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  const Step steps[] = {
      {"the frame moved", [&] { XMoveWindow(display_, first_frame, 200, 100); }},
      {"maximised",
       [&] {
         XChangeProperty(display_, client, state, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(&maximised), 1);
       }},
      {"reparented", [&] { XReparentWindow(display_, client, second_frame, 0, 20); }},
      {"the new frame moved", [&] { XMoveWindow(display_, second_frame, 300, 120); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    heard_.clear();
    step.act();
    XSync(display_, False);
    EXPECT_TRUE(heard_.wait_for(Kind::Moved, client));
  }
  watch_->unwatch(client);
  for (Window w : {client, first_frame, second_frame}) XDestroyWindow(display_, w);
  XSync(display_, False);
}

TEST_F(X11WindowWatch, AWindowGoneBeforeItIsWatchedIsReportedGone) {
  const Window w = make_window();
  XDestroyWindow(display_, w);
  XSync(display_, False);
  watch_->watch(w);
  EXPECT_TRUE(heard_.heard(Kind::Gone, w));
}

TEST_F(X11WindowWatch, ReportsTheNewFrontWindow) {
  const Window w = make_window();
  // What a window manager writes when it activates a window.
  const long value = static_cast<long>(w);
  XChangeProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(display_, False);
  EXPECT_TRUE(heard_.wait_for(Kind::FrontChanged, w));
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

TEST_F(X11WindowWatch, ReadsTheProcessIdAndSetsTheStackingHint) {
  const Window own = make_window();
  const Window chat = make_window();
  auto& windows = platform_->windows();
  EXPECT_EQ(windows.process_id(own), static_cast<std::uint64_t>(::getpid()));
  ASSERT_TRUE(windows.keep_above(own, chat));
  Window transient_for = 0;
  ASSERT_TRUE(XGetTransientForHint(display_, own, &transient_for));
  EXPECT_EQ(transient_for, chat);
  ASSERT_TRUE(windows.keep_above(own, std::nullopt));
  EXPECT_FALSE(XGetTransientForHint(display_, own, &transient_for));
  XDestroyWindow(display_, own);
  XDestroyWindow(display_, chat);
  XSync(display_, False);
  EXPECT_EQ(windows.process_id(own), std::nullopt);
}

}  // namespace
