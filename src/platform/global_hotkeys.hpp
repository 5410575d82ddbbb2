#pragma once
// System-wide key combinations ("global shortcuts"): the platform grabs a
// combination for the program and reports its presses and releases, while
// the window that has the focus never sees those keys.
#include <functional>
#include <memory>
#include <string>

namespace velbrook::platform {

enum HotkeyModifier : unsigned {
  kHotkeyCtrl = 1u << 0,
  kHotkeyShift = 1u << 1,
  kHotkeyAlt = 1u << 2,
  kHotkeyMeta = 1u << 3,  // the Windows / Super key
};

struct HotkeyCombo {
  unsigned modifiers = 0;  // HotkeyModifier bits
  // Canonical key name: "A".."Z", "0".."9", "F1".."F24", "Space", "Enter",
  // "Tab", "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
  // "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
  // "PrintScreen", "Pause", or one printable ASCII punctuation character.
  std::string key;
};

class GlobalHotkeys {
 public:
  // Runs on a thread of the backend: `pressed` true on the press, false on the release.
  using Listener = std::function<void(int id, bool pressed)>;

  virtual ~GlobalHotkeys() = default;
  // Grabs `combo` under `id`. Empty on success, else why it failed (the
  // combination is held by another program, or the key does not exist here).
  virtual std::string grab(int id, const HotkeyCombo& combo) = 0;
  virtual void release(int id) = 0;
};

// The platform's backend, or nullptr with `error` set when it has none (no display).
std::unique_ptr<GlobalHotkeys> open_global_hotkeys(GlobalHotkeys::Listener listener, std::string& error);

}  // namespace velbrook::platform
