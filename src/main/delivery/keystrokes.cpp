#include "main/delivery/keystrokes.hpp"

#include "main/delivery/debug_text.hpp"

#include <algorithm>
#include <vector>

namespace velbrook::host {

const char* const kTextNotTaken = "The chat window did not take the text. Press Enter in the chat window to send it.";

namespace {

using namespace std::chrono_literals;
using platform::Key;
using platform::KeyDirection;

constexpr auto kFocusPause = 50ms;
constexpr auto kReturnPause = 100ms;
// After the focus pause, how long the window manager has to bring the window
// to the front; halfway through it is asked once more.
constexpr auto kFocusBound = 1000ms;
// How long the chat program has to fetch the pasted content.
constexpr auto kFetchBound = 1000ms;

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
  if (windows.wait_for_input_focus(hwnd, kFocusBound / 2)) return {};
  // A window manager under load may drop a request: ask once more.
  if (!windows.bring_to_front(hwnd)) return fail("Failed to set foreground window");
  if (windows.wait_for_input_focus(hwnd, kFocusBound - kFocusBound / 2)) return {};
  return fail("Failed to set foreground window");
}

// The window the keys are meant for is still there and still the one that
// was attached; else nothing more goes to its handle. The refusal's log line
// names the step it stopped at; it is logged once, where the command's
// refusal is.
Result<void> same_window(const KeyEnv& env, std::uint64_t hwnd, const char* step) {
  auto same = env.known.check(env.platform.windows(), hwnd);
  if (same) return same;
  Error gone = same.failure();
  gone.logged = "window " + std::to_string(hwnd) + " is gone or now belongs to another process " + step;
  return gone;
}

// The chat program has neither asked for the content nor has anyone else
// taken the clipboard over: it is stalled, or it ignores the paste. Its keys
// are queued: a Return now would send an empty line and the text would
// follow into the next message.
Error not_taken(std::uint64_t hwnd) {
  Error error = fail(Refusal::NotTaken, kTextNotTaken);
  error.logged = "window " + std::to_string(hwnd) + " did not fetch the pasted content within " +
                 std::to_string(kFetchBound.count()) + " ms and no other program serves the clipboard; no Return";
  return error;
}

Result<void> paste(const KeyEnv& env, std::uint64_t hwnd, bool send) {
  platform::WindowSystem& windows = env.platform.windows();
  platform::Clipboard& clipboard = env.platform.clipboard();
  if (auto same = same_window(env, hwnd, "before it was asked to the front; no key was sent"); !same) return same;
  if (auto front = bring_to_front(windows, hwnd, env.pause); !front) return front;

  auto injector = env.platform.create_key_injector();
  if (!injector) return fail("Failed to create the keyboard simulator: " + injector.error());
  Keyboard keyboard(std::move(injector.value()));
  // The window may have closed while it was asked to the front.
  if (auto same = same_window(env, hwnd, "before Ctrl+V; no key was sent"); !same) return same;

  // A hotkey's own Shift or Ctrl, still held by the user, would turn the
  // paste or the Return into another combination.
  if (auto e = keyboard.injector().release_held_modifiers())
    return fail("Failed to release held modifiers: " + describe(*e));
  // Counted before the keys, so that only a fetch after Ctrl+V confirms it.
  const auto seen = clipboard.fetch_count();
  if (auto e = keyboard.key(Key::Control, KeyDirection::Press)) return fail("Failed to press Control: " + describe(*e));
  if (auto e = keyboard.key(Key::V, KeyDirection::Click)) return fail("Failed to press V: " + describe(*e));
  if (auto e = keyboard.key(Key::Control, KeyDirection::Release))
    return fail("Failed to release Control: " + describe(*e));
  // The chat program reads the content only after the keys: a Return before
  // it has would send an empty line, and the next item would replace what it
  // has not read yet. Where the fetch cannot be seen, or another program
  // serves the clipboard, the fixed pause alone.
  if (seen && !clipboard.wait_for_fetch(*seen, kFetchBound)) {
    if (send && clipboard.still_owned()) return not_taken(hwnd);
    env.unfetched.report(hwnd);
  }
  if (!send) return {};
  env.pause(kReturnPause);
  // The window may have closed, or lost the focus, while it took the paste.
  if (auto same = same_window(env, hwnd, "after Ctrl+V; no Return was sent"); !same) return same;
  if (!windows.has_input_focus(hwnd)) {
    if (auto front = bring_to_front(windows, hwnd, env.pause); !front) return front;
  }
  if (auto e = keyboard.key(Key::Return, KeyDirection::Click)) return fail("Failed to press Return: " + describe(*e));
  return {};
}

}  // namespace

std::string describe(const platform::KeyError& error) { return error.kind + "(" + debug_quoted(error.message) + ")"; }

void UnfetchedPastes::report(std::uint64_t hwnd) {
  {
    std::lock_guard lock(mutex_);
    if (!logged_.insert(hwnd).second) return;
  }
  log_("delivery: window " + std::to_string(hwnd) + " did not fetch the pasted content within " +
       std::to_string(kFetchBound.count()) +
       " ms, and another program (a clipboard manager) serves the clipboard; the fixed pause follows");
}

Result<void> paste_and_send(const KeyEnv& env, std::uint64_t hwnd) { return paste(env, hwnd, true); }

Result<void> paste_into_window(const KeyEnv& env, std::uint64_t hwnd) { return paste(env, hwnd, false); }

}  // namespace velbrook::host
