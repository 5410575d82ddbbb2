// Key events through XTest on the backend's own connection. "v" is typed by
// its keycode in the current layout; a layout without it gets "v" mapped onto
// a spare keycode.
#include "platform/x11/x11_connection.hpp"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velbrook::platform::x11 {

namespace {

KeyError simulate_error(std::string message) { return KeyError{"Simulate", std::move(message)}; }

// A keycode that no keysym is bound to, now bound to `keysym`; 0 when none is free.
KeyCode map_onto_spare_keycode(Display* display, KeySym keysym) {
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(display, &min_code, &max_code);
  int per_code = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
  if (!map) return 0;
  KeyCode spare = 0;
  for (int code = max_code; code >= min_code && !spare; --code) {
    bool unused = true;
    for (int i = 0; i < per_code; ++i) unused = unused && map[(code - min_code) * per_code + i] == NoSymbol;
    if (unused) spare = static_cast<KeyCode>(code);
  }
  XFree(map);
  if (!spare) return 0;
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(display, spare, 2, both, 1);
  XSync(display, False);  // mapped before the key that uses it is sent
  return spare;
}

class X11KeyInjector : public KeyInjector {
 public:
  explicit X11KeyInjector(std::shared_ptr<Connection> connection) : c_(std::move(connection)) {}

  std::optional<KeyError> send(Key key, KeyDirection direction) override {
    Connection::Operation op(*c_);
    const KeyCode code = keycode(key);
    if (!code) return simulate_error("no keycode for the key in the current keyboard layout");
    bool sent = true;
    if (direction != KeyDirection::Release) sent = sent && XTestFakeKeyEvent(c_->display(), code, True, CurrentTime);
    if (direction != KeyDirection::Press) sent = sent && XTestFakeKeyEvent(c_->display(), code, False, CurrentTime);
    if (op.failed() || !sent) return simulate_error("not all input events were sent");
    return std::nullopt;
  }

  std::optional<KeyError> release_held_modifiers() override {
    Connection::Operation op(*c_);
    char keys[32];
    XQueryKeymap(c_->display(), keys);
    XModifierKeymap* modifiers = XGetModifierMapping(c_->display());
    if (!modifiers) return simulate_error("the modifier mapping could not be read");
    // The user's own release of a Ctrl key may still be on its way (a
    // hotkey let go while the paste is typed): it would release the paste's
    // Ctrl too if both were the same key, and "v" would arrive alone. The
    // paste then holds the other Ctrl key.
    const KeyCode left = XKeysymToKeycode(c_->display(), XK_Control_L);
    const KeyCode right = XKeysymToKeycode(c_->display(), XK_Control_R);
    const bool left_held = left && (keys[left / 8] & (1 << (left % 8)));
    control_ = left_held && right ? right : left;
    bool sent = true;
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
      const KeyCode code = modifiers->modifiermap[i];
      if (code && (keys[code / 8] & (1 << (code % 8))))
        sent = sent && XTestFakeKeyEvent(c_->display(), code, False, CurrentTime);
    }
    XFreeModifiermap(modifiers);
    if (op.failed() || !sent) return simulate_error("not all input events were sent");
    return std::nullopt;
  }

 private:
  // Called inside an operation on the connection.
  KeyCode keycode(Key key) {
    switch (key) {
      case Key::Control: return control_ ? control_ : XKeysymToKeycode(c_->display(), XK_Control_L);
      case Key::Return: return XKeysymToKeycode(c_->display(), XK_Return);
      case Key::V:
        if (KeyCode code = XKeysymToKeycode(c_->display(), XK_v)) return code;
        return map_onto_spare_keycode(c_->display(), XK_v);
    }
    return 0;
  }

  std::shared_ptr<Connection> c_;
  KeyCode control_ = 0;  // the Ctrl key the paste holds; 0: Control_L
};

}  // namespace

Result<std::unique_ptr<KeyInjector>> make_key_injector(const std::shared_ptr<Connection>& connection) {
  if (!connection->display()) return fail("the X display could not be opened");
  {
    Connection::Operation op(*connection);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(connection->display(), &event_base, &error_base, &major, &minor))
      return fail("the X server has no XTest extension");
  }
  return std::unique_ptr<KeyInjector>(std::make_unique<X11KeyInjector>(connection));
}

}  // namespace velbrook::platform::x11
