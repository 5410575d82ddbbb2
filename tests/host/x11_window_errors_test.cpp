// The X11 window queries against a real X server: a request that fails (a
// handle that names nothing, a window that has closed) answers as a failure
// itself and never turns a later request on a live window into one, on the
// same thread or another. Needs DISPLAY with a window manager (scripts/test
// runs the host tests under Xvfb + openbox).
#include "platform/platform.hpp"

#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace velbrook;
using platform::WindowHandle;
using platform::WindowSystem;

// A mapped top-level window of a client of our own, with a title and a pid.
class LiveWindow {
 public:
  explicit LiveWindow(Display* display) : display_(display) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 40, 40, 300, 200, 0, 0, 0);
    const std::string title = "Live window";
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    const long pid = ::getpid();
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~LiveWindow() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  WindowHandle id() const { return window_; }

 private:
  Display* display_;
  Window window_;
};

// A window id that named a window a moment ago.
WindowHandle closed_window(Display* display) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
  return window;
}

struct Query {
  const char* name;
  // True when the query succeeded on `window`.
  std::function<bool(WindowSystem&, WindowHandle)> succeeds;
};

const Query kQueries[] = {
    {"outer_rect", [](WindowSystem& w, WindowHandle h) { return w.outer_rect(h).has_value(); }},
    {"is_visible", [](WindowSystem& w, WindowHandle h) { return w.is_visible(h); }},
    {"title", [](WindowSystem& w, WindowHandle h) { return w.title(h) == u"Live window"; }},
    {"process_image",
     [](WindowSystem& w, WindowHandle h) { return w.process_image(h).status == platform::ProcessImage::Outcome::Ok; }},
    {"bring_to_front", [](WindowSystem& w, WindowHandle h) { return w.bring_to_front(h); }},
    // The window manager's answer to the request, awaited as its X events.
    {"wait_for_input_focus",
     [](WindowSystem& w, WindowHandle h) {
       w.bring_to_front(h);
       return w.wait_for_input_focus(h, std::chrono::seconds(10));
     }},
};

class X11WindowErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    platform_ = platform::create_platform();
    live_ = std::make_unique<LiveWindow>(display_);
    // The window manager maps it in its own time.
    for (int i = 0; i < 100 && !platform_->windows().is_visible(live_->id()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(platform_->windows().is_visible(live_->id()));
  }
  void TearDown() override {
    live_.reset();
    platform_.reset();
    if (display_) XCloseDisplay(display_);
  }

  void expect_every_query_succeeds_on_the_live_window() {
    for (const Query& query : kQueries) EXPECT_TRUE(query.succeeds(platform_->windows(), live_->id())) << query.name;
  }

  Display* display_ = nullptr;
  std::unique_ptr<platform::Platform> platform_;
  std::unique_ptr<LiveWindow> live_;
};

TEST_F(X11WindowErrors, FailedQueriesLeaveNoErrorForTheNextOnTheSameThread) {
  const WindowHandle dead[] = {0, closed_window(display_)};
  for (const Query& failing : kQueries) {
    for (WindowHandle handle : dead) {
      SCOPED_TRACE(std::string(failing.name) + " on " + std::to_string(handle));
      for (int i = 0; i < 3; ++i) EXPECT_FALSE(failing.succeeds(platform_->windows(), handle));
      expect_every_query_succeeds_on_the_live_window();
    }
  }
}

TEST_F(X11WindowErrors, FailedQueriesOnOneThreadLeaveNoErrorForAnother) {
  const WindowHandle dead = closed_window(display_);
  for (const Query& failing : kQueries) {
    SCOPED_TRACE(failing.name);
    std::thread([&] {
      for (int i = 0; i < 3; ++i) failing.succeeds(platform_->windows(), dead);
    }).join();
    std::thread([&] { expect_every_query_succeeds_on_the_live_window(); }).join();
    expect_every_query_succeeds_on_the_live_window();
  }
}

}  // namespace
