#include "delivery/keystrokes.hpp"

#include "delivery/debug_text.hpp"

#include <algorithm>
#include <vector>

namespace velbrook::host {

namespace {

using namespace std::chrono_literals;
using platform::Key;
using platform::KeyDirection;

constexpr auto kFocusPause = 50ms;
constexpr auto kReturnPause = 100ms;
// After the focus pause, how long and how often to look again for a window
// that is still coming to the front.
constexpr auto kFocusPoll = 10ms;
constexpr int kFocusPolls = 25;

// The keyboard simulator of one paste: it remembers the keys it pressed and
// releases those still held when it goes, on success and failure alike.
class Keyboard {
 public:
  explicit Keyboard(std::unique_ptr<platform::KeyInjector> injector) : injector_(std::move(injector)) {}
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;
  ~Keyboard() {
    for (Key key : held_) (void)injector_->send(key, KeyDirection::Release);
  }

  platform::KeyInjector& injector() { return *injector_; }

  std::optional<platform::KeyError> key(Key key, KeyDirection direction) {
    auto error = injector_->send(key, direction);
    if (error) return error;
    if (direction == KeyDirection::Press && std::find(held_.begin(), held_.end(), key) == held_.end())
      held_.push_back(key);
    if (direction == KeyDirection::Release) std::erase(held_, key);
    return std::nullopt;
  }

 private:
  std::unique_ptr<platform::KeyInjector> injector_;
  std::vector<Key> held_;
};

// Keys go only into the target: the window must be in front and hold the
// focus before the first key, else nothing is injected.
Result<void> bring_to_front(platform::WindowSystem& windows, std::uint64_t hwnd, const BlockingPause& pause) {
  if (!windows.bring_to_front(hwnd)) return fail("Failed to set foreground window");
  pause(kFocusPause);
  for (int poll = 0; !windows.has_input_focus(hwnd); ++poll) {
    if (poll == kFocusPolls) return fail("Failed to set foreground window");
    pause(kFocusPoll);
  }
  return {};
}

Result<void> paste(platform::Platform& platform, std::uint64_t hwnd, const BlockingPause& pause, bool send) {
  if (auto front = bring_to_front(platform.windows(), hwnd, pause); !front) return front;

  auto injector = platform.create_key_injector();
  if (!injector) return fail("Failed to create the keyboard simulator: " + injector.error());
  Keyboard keyboard(std::move(injector.value()));

  // A hotkey's own Shift or Ctrl, still held by the user, would turn the
  // paste or the Return into another combination.
  if (auto e = keyboard.injector().release_held_modifiers()) return fail("Failed to release held modifiers: " + describe(*e));
  if (auto e = keyboard.key(Key::Control, KeyDirection::Press)) return fail("Failed to press Control: " + describe(*e));
  if (auto e = keyboard.key(Key::V, KeyDirection::Click)) return fail("Failed to press V: " + describe(*e));
  if (auto e = keyboard.key(Key::Control, KeyDirection::Release)) return fail("Failed to release Control: " + describe(*e));
  if (!send) return {};
  pause(kReturnPause);
  if (auto e = keyboard.key(Key::Return, KeyDirection::Click)) return fail("Failed to press Return: " + describe(*e));
  return {};
}

}  // namespace

std::string describe(const platform::KeyError& error) { return error.kind + "(" + debug_quoted(error.message) + ")"; }

Result<void> paste_and_send(platform::Platform& platform, std::uint64_t hwnd, const BlockingPause& pause) {
  return paste(platform, hwnd, pause, true);
}

Result<void> paste_into_window(platform::Platform& platform, std::uint64_t hwnd, const BlockingPause& pause) {
  return paste(platform, hwnd, pause, false);
}

}  // namespace velbrook::host
