#pragma once
// A platform for unit tests: windows, keyboard and clipboard kept in memory.
// Every call that acts (bringing a window to the front, a key, a clipboard
// write) appends one line to a log, so tests can compare exact sequences.
// Tests add their own lines (pauses, printed lines) with note().
#include "platform/platform.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velbrook::platform::fake {

struct FakeWindow {
  WindowHandle handle = 0;
  bool visible = true;
  std::optional<WindowHandle> parent;
  std::optional<WindowHandle> owner;
  std::u16string title;
  ProcessImage image;
  std::optional<std::uint64_t> pid;
  std::optional<ScreenRect> rect = ScreenRect{0, 0, 800, 600};
  // False: an activation request is accepted but the window never comes to
  // the front (another program keeps the focus).
  bool takes_focus = true;
  // The first this many activation requests are accepted and have no effect
  // (a busy window manager that drops them).
  int ignored_activations = 0;
  // False: Ctrl+V in this window fetches nothing from the host's clipboard
  // (it ignores the paste or is stalled, or a clipboard manager serves the
  // content).
  bool fetches_paste = true;
  // True: the window closes right after it took a paste, and the topmost
  // window left gets the focus.
  bool closes_after_paste = false;
};

// A visible, unowned, titled 800 x 600 window of the process image `path`,
// owned by process 1000 + handle.
FakeWindow app_window(WindowHandle handle, std::u16string title, std::u16string path);

class FakePlatform : public Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  WindowSystem& windows() override;
  Clipboard& clipboard() override;
  Result<std::unique_ptr<KeyInjector>> create_key_injector() override;
  // The fake gives no news: tests call the watch's users themselves.
  std::unique_ptr<WindowWatch> watch_windows(WindowWatch::Listener) override { return nullptr; }

  // --- the log ---
  std::vector<std::string> log() const;
  void clear_log();
  void note(const std::string& line);

  // --- windows, topmost first ---
  void add_window(FakeWindow window);  // below the windows added before
  void close_window(WindowHandle handle);
  void set_foreground(std::optional<WindowHandle> handle);
  std::optional<WindowHandle> foreground() const;
  // bring_to_front answers false for every window.
  void refuse_activation(bool refuse);

  // --- keyboard ---
  // The next injection of this key and direction fails with `error`.
  void fail_key(Key key, KeyDirection direction, KeyError error);
  void fail_keyboard_creation(std::string cause);
  // Modifiers that the user holds down; release_held_modifiers releases them.
  void hold_modifiers(std::vector<std::string> names);

  // --- clipboard ---
  // Every later write fails with this cause (none: writes succeed again).
  void fail_clipboard(std::optional<std::string> cause);
  // The last successful write as its log line, or "empty".
  std::string clipboard_content() const;
  // False: the clipboard cannot see fetches (as on Windows), fetch_count() is none.
  void see_fetches(bool see);
  // True: another program (a clipboard manager) takes the clipboard over
  // after each write and serves the content itself; still_owned() is false.
  void take_clipboard_over(bool take);

 private:
  class Windows;
  class Board;
  class Injector;
  friend class Windows;
  friend class Board;
  friend class Injector;

  void append(const std::string& line);   // mutex held by the caller
  FakeWindow* find(WindowHandle handle);  // mutex held by the caller

  mutable std::mutex mutex_;
  std::vector<std::string> log_;
  std::vector<FakeWindow> windows_;
  std::optional<WindowHandle> foreground_;
  bool refuse_activation_ = false;
  std::map<std::pair<Key, KeyDirection>, KeyError> key_failures_;
  std::optional<std::string> keyboard_failure_;
  std::vector<std::string> held_modifiers_;
  std::optional<std::string> clipboard_failure_;
  std::string clipboard_content_ = "empty";
  bool sees_fetches_ = true;
  bool clipboard_taken_over_ = false;
  std::uint64_t fetches_ = 0;
  std::unique_ptr<Windows> window_system_;
  std::unique_ptr<Board> board_;
};

const char* key_name(Key key);
const char* direction_name(KeyDirection direction);

}  // namespace velbrook::platform::fake
