// The X11 key simulator against a real X server: the paste's Ctrl outlasts
// the release of a hotkey's Ctrl that the user lets go while the paste is
// typed (on another client, as the user's keyboard is).
// Needs DISPLAY.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines macros (None, Bool) that its headers use as names.
#include "platform/x11/x11_backend.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace {

using namespace velbrook::platform;

bool key_down(Display* display, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  char keys[32];
  XQueryKeymap(display, keys);
  return code && (keys[code / 8] & (1 << (code % 8)));
}

class X11Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    user_ = XOpenDisplay(nullptr);
    ASSERT_NE(user_, nullptr);
  }
  void TearDown() override {
    if (!user_) return;
    for (KeySym keysym : {XK_Control_L, XK_Control_R})
      XTestFakeKeyEvent(user_, XKeysymToKeycode(user_, keysym), False, CurrentTime);
    XSync(user_, False);
    XCloseDisplay(user_);
  }
  void user_key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(user_, XKeysymToKeycode(user_, keysym), press ? True : False, CurrentTime);
    XSync(user_, False);
  }
  Display* user_ = nullptr;
};

// Which Ctrl the user held: a release of it arriving after the paste's Ctrl
// was pressed leaves a Ctrl down.
TEST_F(X11Keyboard, ThePastesCtrlOutlastsTheUsersLateRelease) {
  for (KeySym held : {XK_Control_L, XK_Control_R}) {
    SCOPED_TRACE(held == XK_Control_L ? "Control_L held" : "Control_R held");
    user_key(held, true);
    auto injector = x11::make_key_injector(x11::open_connection());
    ASSERT_TRUE(injector) << injector.error();
    ASSERT_FALSE(injector.value()->release_held_modifiers());
    ASSERT_FALSE(injector.value()->send(Key::Control, KeyDirection::Press));
    user_key(held, false);  // the user's own release, late
    EXPECT_TRUE(key_down(user_, XK_Control_L) || key_down(user_, XK_Control_R));
    ASSERT_FALSE(injector.value()->send(Key::Control, KeyDirection::Release));
    EXPECT_FALSE(key_down(user_, XK_Control_L) || key_down(user_, XK_Control_R));
  }
}

// Nothing held: the paste's Ctrl is the usual left one.
TEST_F(X11Keyboard, UsesTheLeftCtrlWhenNoneIsHeld) {
  auto injector = x11::make_key_injector(x11::open_connection());
  ASSERT_TRUE(injector) << injector.error();
  ASSERT_FALSE(injector.value()->release_held_modifiers());
  ASSERT_FALSE(injector.value()->send(Key::Control, KeyDirection::Press));
  EXPECT_TRUE(key_down(user_, XK_Control_L));
  ASSERT_FALSE(injector.value()->send(Key::Control, KeyDirection::Release));
}

}  // namespace
