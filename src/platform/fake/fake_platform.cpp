/*
 * Keeps windows, foreground, clipboard and fetch state in memory and drives them through three
 * nested classes that implement the window system, the clipboard and the key injector. Each of
 * these holds a reference to one FakePlatform, works under its single mutex_ and appends one text
 * line per action to log_. Setters such as fail_key, fail_clipboard, refuse_activation and
 * see_fetches set how later calls turn out, while log() and clipboard_content() show what
 * happened. A key injector is made on each create_key_injector call and must not outlive the
 * platform it refers to.
 */
#include "platform/fake/fake_platform.hpp"

#include <algorithm>

namespace velbrook::platform::fake {

// Names for the log lines; a value outside the listed enumerators yields "?".
const char* key_name(Key key) {
  switch (key) {
    case Key::Control: return "Control";
    case Key::V: return "V";
    case Key::Return: return "Return";
  }
  return "?";
}

const char* direction_name(KeyDirection direction) {
  switch (direction) {
    case KeyDirection::Press: return "press";
    case KeyDirection::Release: return "release";
    case KeyDirection::Click: return "click";
  }
  return "?";
}

// A window whose process image opened with `path`; its process id follows from the handle, so
// handle 7 gets pid 1007.
FakeWindow app_window(WindowHandle handle, std::u16string title, std::u16string path) {
  FakeWindow w;
  w.handle = handle;
  w.title = std::move(title);
  w.image.status = ProcessImage::Outcome::Ok;
  w.image.path = std::move(path);
  w.pid = 1000 + handle;
  return w;
}

class FakePlatform::Windows : public WindowSystem {
 public:
  explicit Windows(FakePlatform& p) : p_(p) {}

  std::vector<WindowHandle> top_level_windows() override {
    std::lock_guard lock(p_.mutex_);
    std::vector<WindowHandle> out;
    for (const auto& w : p_.windows_) out.push_back(w.handle);
    return out;
  }
  // The queries lock the shared mutex and read an unknown handle as absent: false, no value or an
  // empty title.
  bool is_visible(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w && w->visible;
  }
  std::optional<WindowHandle> parent(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w ? w->parent : std::nullopt;
  }
  std::optional<WindowHandle> owner(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w ? w->owner : std::nullopt;
  }
  std::u16string title(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w ? w->title : std::u16string();
  }
  ProcessImage process_image(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    if (w) return w->image;
    // An unknown handle reads as a process that could not be opened.
    ProcessImage image;
    image.status = ProcessImage::Outcome::OpenFailed;
    image.open_error = "Invalid window handle.";
    return image;
  }
  std::optional<std::uint64_t> process_id(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w ? w->pid : std::nullopt;
  }
  // Only records the request, e.g. "keep above 4 none" without a chat window, and always succeeds.
  bool keep_above(WindowHandle own, std::optional<WindowHandle> chat) override {
    std::lock_guard lock(p_.mutex_);
    p_.append("keep above " + std::to_string(own) + " " + (chat ? std::to_string(*chat) : "none"));
    return true;
  }
  std::optional<WindowHandle> foreground_window() override {
    std::lock_guard lock(p_.mutex_);
    return p_.foreground_;
  }
  std::optional<ScreenRect> outer_rect(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    return w ? w->rect : std::nullopt;
  }
  // Fails, logging "front 5 refused", for an unknown handle or while activation is refused.
  // Otherwise each call first uses up one of the window's ignored activations, succeeding with the
  // foreground unchanged; after those, a window that takes focus becomes the foreground. With
  // ignored_activations 1, the first call leaves the foreground as it was and the second moves it
  // to this window.
  bool bring_to_front(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    auto* w = p_.find(h);
    if (!w || p_.refuse_activation_) {
      p_.append("front " + std::to_string(h) + " refused");
      return false;
    }
    p_.append("front " + std::to_string(h));
    if (w->ignored_activations > 0)
      --w->ignored_activations;
    else if (w->takes_focus)
      p_.foreground_ = h;
    return true;
  }
  bool has_input_focus(WindowHandle h) override {
    std::lock_guard lock(p_.mutex_);
    // A foreground set to a handle that no window has still reads as no focus.
    return p_.find(h) && p_.foreground_ == h;
  }
  // Takes no time: the answer is already known.
  bool wait_for_input_focus(WindowHandle h, std::chrono::milliseconds bound) override {
    std::lock_guard lock(p_.mutex_);
    const bool holds = p_.find(h) && p_.foreground_ == h;
    // Logs the bound and the outcome, e.g. "focus wait 5 200 held".
    p_.append("focus wait " + std::to_string(h) + " " + std::to_string(bound.count()) + (holds ? " held" : " none"));
    return holds;
  }

 private:
  FakePlatform& p_;
};

namespace {
// The image formats the fake recognises, by their signatures.
std::optional<std::string> image_kind(const std::string& bytes) {
  // A string shorter than a signature never matches it, so short input yields no format.
  auto starts = [&](std::string_view sig) { return bytes.compare(0, sig.size(), sig) == 0; };
  if (starts("\x89PNG\r\n\x1a\n")) return "png";
  if (starts("\xFF\xD8\xFF")) return "jpeg";
  // Two bytes decide here: "BMxyz" is logged as "clipboard image bmp 5 bytes".
  if (starts("BM")) return "bmp";
  if (starts("GIF8")) return "gif";
  return std::nullopt;
}
}  // namespace

class FakePlatform::Board : public Clipboard {
 public:
  explicit Board(FakePlatform& p) : p_(p) {}

  Result<void> write_text(const std::string& text) override { return write("clipboard text '" + text + "'"); }
  Result<void> write_files(const std::vector<std::string>& paths) override {
    std::string line = "clipboard files [";
    // {"a", "b"} gives "clipboard files [a, b]"; no paths give "clipboard files []".
    for (std::size_t i = 0; i < paths.size(); ++i) line += (i ? ", " : "") + paths[i];
    return write(line + "]");
  }
  Result<void> write_image(const std::string& encoded) override {
    const auto kind = image_kind(encoded);
    // Fails before write(), so nothing is logged and the previous content stays, as the interface
    // requires.
    if (!kind) return fail("The image format could not be determined");
    return write("clipboard image " + *kind + " " + std::to_string(encoded.size()) + " bytes");
  }
  std::optional<std::uint64_t> fetch_count() override {
    std::lock_guard lock(p_.mutex_);
    if (!p_.sees_fetches_) return std::nullopt;
    return p_.fetches_;
  }
  // Takes no time: a fetch comes with the "v" click or never.
  bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) override {
    std::lock_guard lock(p_.mutex_);
    // True only when a fetch past `seen` has already happened, e.g. seen 2 with three fetches
    // counted.
    const bool fetched = p_.sees_fetches_ && p_.fetches_ > seen;
    p_.append("fetch wait " + std::to_string(bound.count()) + (fetched ? " answered" : " none"));
    return fetched;
  }
  bool still_owned() override {
    std::lock_guard lock(p_.mutex_);
    // Never owned while fetches are unseen, as the interface requires of a backend that cannot see
    // them.
    return p_.sees_fetches_ && !p_.clipboard_taken_over_;
  }

 private:
  Result<void> write(const std::string& line) {
    std::lock_guard lock(p_.mutex_);
    // A failure set here lasts until fail_clipboard gets no cause; each failed write is logged
    // with " failed" and keeps the old content.
    if (p_.clipboard_failure_) {
      p_.append(line + " failed");
      return fail(*p_.clipboard_failure_);
    }
    p_.append(line);
    // The stored content is the description line, not the written data.
    p_.clipboard_content_ = line;
    return {};
  }

  FakePlatform& p_;
};

class FakePlatform::Injector : public KeyInjector {
 public:
  explicit Injector(FakePlatform& p) : p_(p) {}

  std::optional<KeyError> send(Key key, KeyDirection direction) override {
    std::lock_guard lock(p_.mutex_);
    const std::string line = std::string("key ") + key_name(key) + " " + direction_name(direction);
    // A key failure set for this key and direction is used once: erased here, so the next
    // identical send succeeds.
    auto it = p_.key_failures_.find({key, direction});
    if (it != p_.key_failures_.end()) {
      KeyError error = it->second;
      p_.key_failures_.erase(it);
      p_.append(line + " failed");
      return error;
    }
    p_.append(line);
    // The focused window takes the clipboard's content on Ctrl+V.
    if (key == Key::V && direction == KeyDirection::Click && p_.foreground_) {
      auto* w = p_.find(*p_.foreground_);
      // Counted even while fetches are unseen; fetch_count only hides the number.
      if (w && w->fetches_paste) ++p_.fetches_;
      // The pasting window may close, and the foreground then passes to the first remaining
      // window, or to none.
      if (w && w->closes_after_paste) {
        const WindowHandle closed = w->handle;
        std::erase_if(p_.windows_, [&](const FakeWindow& other) { return other.handle == closed; });
        p_.foreground_ = p_.windows_.empty() ? std::nullopt : std::optional(p_.windows_.front().handle);
      }
    }
    return std::nullopt;
  }
  std::optional<KeyError> release_held_modifiers() override {
    std::lock_guard lock(p_.mutex_);
    std::string line = "release modifiers";
    // Logs e.g. "release modifiers Shift Alt" and clears the list, so a second call logs the bare
    // text; it never fails.
    for (const auto& m : p_.held_modifiers_) line += " " + m;
    p_.held_modifiers_.clear();
    p_.append(line);
    return std::nullopt;
  }

 private:
  FakePlatform& p_;
};

FakePlatform::FakePlatform()
    : window_system_(std::make_unique<Windows>(*this)), board_(std::make_unique<Board>(*this)) {}
FakePlatform::~FakePlatform() = default;

WindowSystem& FakePlatform::windows() { return *window_system_; }
Clipboard& FakePlatform::clipboard() { return *board_; }

Result<std::unique_ptr<KeyInjector>> FakePlatform::create_key_injector() {
  std::lock_guard lock(mutex_);
  // A creation failure, once set, applies to every later call until it is replaced.
  if (keyboard_failure_) return fail(*keyboard_failure_);
  return std::unique_ptr<KeyInjector>(std::make_unique<Injector>(*this));
}

std::vector<std::string> FakePlatform::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}
void FakePlatform::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}
void FakePlatform::note(const std::string& line) {
  std::lock_guard lock(mutex_);
  append(line);
}
// Unlocked, like find(): every caller already holds mutex_.
void FakePlatform::append(const std::string& line) { log_.push_back(line); }

FakeWindow* FakePlatform::find(WindowHandle handle) {
  // First window with the handle; the pointer is valid only until windows_ changes.
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const FakeWindow& w) { return w.handle == handle; });
  return it == windows_.end() ? nullptr : &*it;
}

void FakePlatform::add_window(FakeWindow window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(window));
}
void FakePlatform::close_window(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [&](const FakeWindow& w) { return w.handle == handle; });
  // The foreground is dropped only when it was the closed window.
  if (foreground_ == handle) foreground_.reset();
}
void FakePlatform::set_foreground(std::optional<WindowHandle> handle) {
  std::lock_guard lock(mutex_);
  foreground_ = handle;
}
std::optional<WindowHandle> FakePlatform::foreground() const {
  std::lock_guard lock(mutex_);
  return foreground_;
}
void FakePlatform::refuse_activation(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_activation_ = refuse;
}
void FakePlatform::fail_key(Key key, KeyDirection direction, KeyError error) {
  std::lock_guard lock(mutex_);
  key_failures_[{key, direction}] = std::move(error);
}
void FakePlatform::fail_keyboard_creation(std::string cause) {
  std::lock_guard lock(mutex_);
  keyboard_failure_ = std::move(cause);
}
void FakePlatform::hold_modifiers(std::vector<std::string> names) {
  std::lock_guard lock(mutex_);
  held_modifiers_ = std::move(names);
}
void FakePlatform::fail_clipboard(std::optional<std::string> cause) {
  std::lock_guard lock(mutex_);
  clipboard_failure_ = std::move(cause);
}
void FakePlatform::take_clipboard_over(bool take) {
  std::lock_guard lock(mutex_);
  clipboard_taken_over_ = take;
}

void FakePlatform::see_fetches(bool see) {
  std::lock_guard lock(mutex_);
  sees_fetches_ = see;
}
std::string FakePlatform::clipboard_content() const {
  std::lock_guard lock(mutex_);
  return clipboard_content_;
}

}  // namespace velbrook::platform::fake
