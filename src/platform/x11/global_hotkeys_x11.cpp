// Global hotkeys on X11: passive key grabs on the root window through a
// display connection of our own, served by one thread. Each combination is
// grabbed four times, with and without NumLock and CapsLock, because X
// matches a grab's modifiers exactly. A grab that another client holds fails
// with BadAccess, which arrives asynchronously: every group of grabs runs in
// an error trap that syncs and then reads what failed.
#include "platform/global_hotkeys.hpp"

#include "platform/x11/x11_error_trap.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace velbrook::platform {

namespace {

// How often a held combination's key is looked up to see it go up.
constexpr int kHeldKeyPollMs = 30;

using x11::ErrorTrap;
using x11::unwatch_errors;
using x11::watch_errors;

KeySym keysym_for(const std::string& key) {
  if (key.size() == 1) {
    const unsigned char c = key[0];
    if (c >= 'A' && c <= 'Z') return XK_a + (c - 'A');
    if (c > 0x20 && c < 0x7f) return c;  // Latin-1 keysyms are the ASCII codes
    return NoSymbol;
  }
  if (key.size() >= 2 && key[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return NoSymbol;
      n = n * 10 + (key[i] - '0');
    }
    return n >= 1 && n <= 24 ? XK_F1 + (n - 1) : NoSymbol;
  }
  static const std::map<std::string, KeySym> named = {
      {"Space", XK_space},       {"Enter", XK_Return},        {"Tab", XK_Tab},
      {"Escape", XK_Escape},     {"Backspace", XK_BackSpace}, {"Delete", XK_Delete},
      {"Insert", XK_Insert},     {"Home", XK_Home},           {"End", XK_End},
      {"PageUp", XK_Prior},      {"PageDown", XK_Next},       {"ArrowUp", XK_Up},
      {"ArrowDown", XK_Down},    {"ArrowLeft", XK_Left},      {"ArrowRight", XK_Right},
      {"PrintScreen", XK_Print}, {"Pause", XK_Pause},
  };
  auto it = named.find(key);
  return it == named.end() ? NoSymbol : it->second;
}

class X11GlobalHotkeys : public GlobalHotkeys {
 public:
  X11GlobalHotkeys(Display* display, int wake_read, int wake_write, Listener listener)
      : display_(display),
        root_(DefaultRootWindow(display)),
        wake_read_(wake_read),
        wake_write_(wake_write),
        listener_(std::move(listener)) {
    watch_errors(display_);
    {
      ErrorTrap trap(display_);
      Bool supported = False;
      // Holding a key then repeats only its press, never a release in between.
      XkbSetDetectableAutoRepeat(display_, True, &supported);
      read_modifier_masks();
    }
    thread_ = std::thread([this] { run(); });
  }

  ~X11GlobalHotkeys() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    thread_.join();
    unwatch_errors(display_);
    XCloseDisplay(display_);
    close(wake_read_);
    close(wake_write_);
  }

  std::string grab(int id, const HotkeyCombo& combo) override {
    return on_thread<std::string>([&] { return grab_now(id, combo); });
  }

  void release(int id) override {
    on_thread<int>([&] {
      release_now(id);
      return 0;
    });
  }

 private:
  struct Grab {
    KeyCode code = 0;
    unsigned mask = 0;
    bool down = false;
  };

  template <class R, class F>
  R on_thread(F task) {
    std::packaged_task<R()> job(std::move(task));
    auto result = job.get_future();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return R{};
      tasks_.emplace_back([&job] { job(); });
    }
    wake();
    return result.get();
  }

  void wake() {
    const char byte = 1;
    [[maybe_unused]] auto n = write(wake_write_, &byte, 1);
  }

  std::array<unsigned, 4> lock_variants() const {
    return {0u, static_cast<unsigned>(LockMask), numlock_mask_, static_cast<unsigned>(LockMask) | numlock_mask_};
  }

  void read_modifier_masks() {
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (!map) return;
    for (int mod = 0; mod < 8; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
        if (!code) continue;
        const KeySym sym = XkbKeycodeToKeysym(display_, code, 0, 0);
        const unsigned mask = 1u << mod;
        if (sym == XK_Num_Lock) numlock_mask_ = mask;
        if (sym == XK_Alt_L || sym == XK_Alt_R) alt_mask_ = mask;
        if (sym == XK_Super_L || sym == XK_Super_R) super_mask_ = mask;
      }
    }
    XFreeModifiermap(map);
  }

  unsigned mask_of(unsigned modifiers) const {
    unsigned mask = 0;
    if (modifiers & kHotkeyCtrl) mask |= ControlMask;
    if (modifiers & kHotkeyShift) mask |= ShiftMask;
    if (modifiers & kHotkeyAlt) mask |= alt_mask_;
    if (modifiers & kHotkeyMeta) mask |= super_mask_;
    return mask;
  }

  std::string grab_now(int id, const HotkeyCombo& combo) {
    const KeySym sym = keysym_for(combo.key);
    if (sym == NoSymbol) return "the key " + combo.key + " is not known";
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (!code) return "no key of this keyboard gives " + combo.key;
    const unsigned mask = mask_of(combo.modifiers);

    ErrorTrap trap(display_);
    for (unsigned extra : lock_variants())
      XGrabKey(display_, code, mask | extra, root_, False, GrabModeAsync, GrabModeAsync);
    if (const int error = trap.take_error()) {
      // Some variants may have been granted: let go of them all.
      for (unsigned extra : lock_variants()) XUngrabKey(display_, code, mask | extra, root_);
      if (error == BadAccess) return "the combination is held by another application";
      return "the X server refused the grab (error " + std::to_string(error) + ")";
    }
    grabs_[id] = Grab{code, mask, false};
    return {};
  }

  void release_now(int id) {
    auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    ErrorTrap trap(display_);
    for (unsigned extra : lock_variants()) XUngrabKey(display_, it->second.code, it->second.mask | extra, root_);
    grabs_.erase(it);
  }

  void handle(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return;
    const XKeyEvent& key = event.xkey;
    const unsigned relevant = ControlMask | ShiftMask | alt_mask_ | super_mask_;
    for (auto& [id, grab] : grabs_) {
      if (grab.code != key.keycode) continue;
      if (event.type == KeyPress) {
        // A passive grab turns into a grab of the whole keyboard until the key
        // goes up: while the user still holds the combination, every key,
        // the delivery's own Ctrl+V and Return included, would come to us.
        // Let go of it at once; the release is then read from the key map.
        XUngrabKeyboard(display_, key.time);
        XFlush(display_);
        if (!grab.down && (key.state & relevant) == grab.mask) {
          grab.down = true;
          listener_(id, true);
        }
      } else if (grab.down) {
        // The modifiers may be let go first; the release of the key still ends the press.
        grab.down = false;
        listener_(id, false);
      }
    }
  }

  bool any_down() const {
    for (const auto& [id, grab] : grabs_)
      if (grab.down) return true;
    return false;
  }

  // Once the keyboard grab is given back the key's release goes to the
  // focused window, so a held combination is watched in the key map instead.
  void end_released_presses() {
    if (!any_down()) return;
    char keys[32];
    XQueryKeymap(display_, keys);
    for (auto& [id, grab] : grabs_) {
      if (!grab.down || (keys[grab.code / 8] & (1 << (grab.code % 8)))) continue;
      grab.down = false;
      listener_(id, false);
    }
  }

  void run() {
    for (;;) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(mutex_);
        tasks.swap(tasks_);
        if (stopping_ && tasks.empty()) break;
      }
      for (auto& task : tasks) task();
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
      }
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_read_, POLLIN, 0}};
      if (poll(fds, 2, any_down() ? kHeldKeyPollMs : -1) < 0 && errno != EINTR) break;
      end_released_presses();
      if (fds[1].revents & POLLIN) {
        char buffer[64];
        while (read(wake_read_, buffer, sizeof buffer) > 0) {
        }
      }
      if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    // A broken connection ends the loop early: later requests are refused
    // and those already queued answered (their calls fail), so that no
    // caller waits for a thread that has ended.
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      left.swap(tasks_);
    }
    for (auto& task : left) task();
    ErrorTrap trap(display_);
    for (auto& [id, grab] : grabs_)
      for (unsigned extra : lock_variants()) XUngrabKey(display_, grab.code, grab.mask | extra, root_);
    grabs_.clear();
  }

  Display* display_;
  Window root_;
  int wake_read_, wake_write_;
  Listener listener_;
  unsigned numlock_mask_ = Mod2Mask, alt_mask_ = Mod1Mask, super_mask_ = Mod4Mask;
  std::map<int, Grab> grabs_;  // the X thread only
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<GlobalHotkeys> open_global_hotkeys(GlobalHotkeys::Listener listener, std::string& error) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    error = "cannot open the X display";
    return nullptr;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    XCloseDisplay(display);
    error = "cannot create a wake-up pipe";
    return nullptr;
  }
  return std::make_unique<X11GlobalHotkeys>(display, pipe_fds[0], pipe_fds[1], std::move(listener));
}

}  // namespace velbrook::platform
