// The X11 backend's error trap against a real X server: each trap sees the
// errors of its own requests on its own connection, once, and nothing of
// what failed before it or on another connection, whatever process-wide
// handler is set; errors of connections that are not ours still reach that
// handler.
// Needs DISPLAY.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include "platform/x11/x11_error_trap.hpp"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using namespace velbrook::platform::x11;

// The process-wide handler (as Qt's is in the host).
std::atomic<int> g_foreign_errors{0};
int record_foreign(Display*, XErrorEvent*) {
  ++g_foreign_errors;
  return 0;
}

class ProcessHandler : public ::testing::Environment {
 public:
  void SetUp() override { XSetErrorHandler(record_foreign); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProcessHandler);

// An asynchronous request that fails with BadWindow.
void fail_a_request(Display* display) { XMapWindow(display, 0x7fffffff); }

class X11ErrorTrap : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    ours_ = XOpenDisplay(nullptr);
    ASSERT_NE(ours_, nullptr);
    watch_errors(ours_);
  }
  void TearDown() override {
    if (!ours_) return;
    unwatch_errors(ours_);
    XCloseDisplay(ours_);
  }
  Display* ours_ = nullptr;
};

TEST_F(X11ErrorTrap, ReportsItsOwnFailureOnce) {
  ErrorTrap trap(ours_);
  EXPECT_EQ(trap.take_error(), 0);
  fail_a_request(ours_);
  EXPECT_EQ(trap.take_error(), BadWindow);
  EXPECT_EQ(trap.take_error(), 0);
}

TEST_F(X11ErrorTrap, KeepsTheFirstOfSeveralFailures) {
  ErrorTrap trap(ours_);
  fail_a_request(ours_);
  XFreePixmap(ours_, 0x7fffffff);
  EXPECT_EQ(trap.take_error(), BadWindow);
}

TEST_F(X11ErrorTrap, NeverSeesAFailureFromBeforeIt) {
  // Unsynced, so the error is still on its way when the next trap is set;
  // then one left by an early return without a look at its error.
  fail_a_request(ours_);
  {
    ErrorTrap trap(ours_);
    EXPECT_EQ(trap.take_error(), 0);
  }
  {
    ErrorTrap left_early(ours_);
    fail_a_request(ours_);
  }
  ErrorTrap next(ours_);
  EXPECT_EQ(next.take_error(), 0);
}

TEST_F(X11ErrorTrap, EachConnectionKeepsItsOwnFailures) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  watch_errors(other);
  {
    ErrorTrap failing(other);
    ErrorTrap clean(ours_);
    // Made and checked on another thread, as the global-hotkey thread does.
    std::thread([&] {
      fail_a_request(other);
      XSync(other, False);
    }).join();
    EXPECT_EQ(clean.take_error(), 0);
    EXPECT_EQ(failing.take_error(), BadWindow);
  }
  unwatch_errors(other);
  XCloseDisplay(other);
}

// A library that sets the process's error handler for a moment (as the GL
// drivers do around a request of their own) while our failure arrives: the
// failure is still ours, and that handler never sees it.
std::atomic<int> g_stranger_errors{0};
TEST_F(X11ErrorTrap, KeepsItsFailureWhileAnotherHandlerIsSet) {
  ErrorTrap trap(ours_);
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    ++g_stranger_errors;
    return 0;
  });
  fail_a_request(ours_);
  XSync(ours_, False);
  XSetErrorHandler(previous);
  EXPECT_EQ(trap.take_error(), BadWindow);
  EXPECT_EQ(g_stranger_errors, 0);
}

// A request with a reply is answered only after every request before it:
// a trap over such requests knows their errors without a sync of its own.
// (A sync is one more request on the connection: GetInputFocus.)
TEST_F(X11ErrorTrap, NeedsNoSyncAfterARequestThatHadAReply) {
  const Window root = DefaultRootWindow(ours_);
  XWindowAttributes attributes;
  struct Case {
    const char* what;
    bool fail_before;  // an asynchronous failure ahead of the reply
    Window asked;      // the window whose attributes are read
    int error;
  };
  for (const Case& c :
       {Case{"a clean read", false, root, 0}, Case{"a failure before a clean read", true, root, BadWindow},
        Case{"a read that fails", false, 0x7fffffff, BadWindow}}) {
    ErrorTrap trap(ours_);
    if (c.fail_before) fail_a_request(ours_);
    XGetWindowAttributes(ours_, c.asked, &attributes);
    const unsigned long next = NextRequest(ours_);
    EXPECT_EQ(trap.take_error(), c.error) << c.what;
    EXPECT_EQ(NextRequest(ours_), next) << c.what << ": no request made to sync";
  }
  // An asynchronous request last still gets its sync.
  ErrorTrap trap(ours_);
  fail_a_request(ours_);
  const unsigned long next = NextRequest(ours_);
  EXPECT_EQ(trap.take_error(), BadWindow);
  EXPECT_GT(NextRequest(ours_), next);
}

TEST_F(X11ErrorTrap, FailuresOfOtherConnectionsGoToTheProcessHandler) {
  Display* foreign = XOpenDisplay(nullptr);
  ASSERT_NE(foreign, nullptr);
  const int before = g_foreign_errors;
  ErrorTrap trap(ours_);
  fail_a_request(foreign);
  XSync(foreign, False);
  EXPECT_EQ(g_foreign_errors, before + 1);
  EXPECT_EQ(trap.take_error(), 0);
  XCloseDisplay(foreign);
}

}  // namespace
