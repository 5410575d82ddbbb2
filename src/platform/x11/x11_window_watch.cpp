// The window manager's news on a connection of its own, read by one thread:
// PropertyNotify of _NET_ACTIVE_WINDOW on the root window (the front window
// changed); StructureNotify of each watched window (moved, resized, hidden,
// reparented, destroyed) and PropertyNotify of its _NET_WM_STATE (maximised,
// restored); StructureNotify of its frame, the top-level ancestor under the
// root that the window manager put around it, which is what a drag by the
// title bar moves and what a raise restacks. The thread sleeps in poll()
// until the server or a caller wakes it; nothing is asked of the server
// while nothing happens.
#include "platform/x11/x11_connection.hpp"

#include <X11/Xatom.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace velbrook::platform::x11 {

namespace {

class X11WindowWatch : public WindowWatch {
 public:
  X11WindowWatch(std::shared_ptr<Connection> connection, int wake_read, int wake_write, Listener listener)
      : c_(std::move(connection)), wake_read_(wake_read), wake_write_(wake_write), listener_(std::move(listener)) {
    {
      Connection::Operation op(*c_);
      active_atom_ = c_->atom("_NET_ACTIVE_WINDOW");
      state_atom_ = c_->atom("_NET_WM_STATE");
      XSelectInput(c_->display(), c_->root(), PropertyChangeMask);
    }
    thread_ = std::thread([this] { run(); });
  }

  ~X11WindowWatch() override {
    stopping_ = true;
    wake();
    thread_.join();
    close(wake_read_);
    close(wake_write_);
  }

  void watch(WindowHandle window) override {
    bool gone = false;
    {
      Connection::Operation op(*c_);
      if (watched_.count(window)) return;
      XSelectInput(c_->display(), window, StructureNotifyMask | PropertyChangeMask);
      // A window that names nothing fails the selection.
      gone = op.failed();
      if (!gone) follow_frame(op, window);
    }
    if (gone) listener_({WindowChange::Kind::Gone, window});
    // The sync of the selection may have queued events the thread has not seen.
    wake();
  }

  void unwatch(WindowHandle window) override {
    {
      Connection::Operation op(*c_);
      const auto found = watched_.find(window);
      if (found == watched_.end()) return;
      drop_frame(found->second);
      watched_.erase(found);
      XSelectInput(c_->display(), window, NoEventMask);
      (void)op.failed();
    }
    wake();
  }

 private:
  void wake() {
    const char byte = 1;
    [[maybe_unused]] auto n = write(wake_write_, &byte, 1);
  }

  void run() {
    pollfd fds[2] = {{ConnectionNumber(c_->display()), POLLIN, 0}, {wake_read_, POLLIN, 0}};
    while (!stopping_) {
      for (const WindowChange& change : drain()) listener_(change);
      // The syncs of the lock's error trap may have read more events.
      if (c_->queued_events() > 0) continue;
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents & POLLIN) {
        char buffer[64];
        while (read(wake_read_, buffer, sizeof buffer) > 0) {
        }
      }
    }
  }

  // The watched window that `window` is, or whose frame it is. Under the
  // connection's lock.
  std::optional<WindowHandle> watched_window(Window window) const {
    if (watched_.count(window)) return window;
    if (const auto frame = frames_.find(window); frame != frames_.end()) return frame->second;
    return std::nullopt;
  }

  // The window's top-level ancestor under the root; the window itself where
  // no window manager framed it, none when the tree cannot be read.
  std::optional<Window> top_level_ancestor(Connection::Operation& op, Window window) {
    for (Window w = window;;) {
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      const bool read = XQueryTree(c_->display(), w, &root, &parent, &children, &count) != 0;
      if (children) XFree(children);
      if (!read || op.failed() || parent == 0) return std::nullopt;
      if (parent == root) return w;
      w = parent;
    }
  }

  // Watches the frame that holds `window` now, in place of the one before.
  // Under the connection's lock.
  void follow_frame(Connection::Operation& op, WindowHandle window) {
    Window& frame = watched_[window];
    drop_frame(frame);
    (void)op.failed();  // the old frame may be gone: that is no failure of this one
    frame = 0;
    const auto ancestor = top_level_ancestor(op, window);
    if (!ancestor || *ancestor == window) return;
    XSelectInput(c_->display(), *ancestor, StructureNotifyMask);
    if (op.failed()) return;  // the frame went meanwhile; a reparent follows
    frame = *ancestor;
    frames_[frame] = window;
  }

  void drop_frame(Window frame) {
    if (frame == 0 || frames_.erase(frame) == 0) return;
    // The frame may be gone already; its error is taken by the caller's operation.
    XSelectInput(c_->display(), frame, NoEventMask);
  }

  // Every queued event as a change, under the connection's lock.
  std::vector<WindowChange> drain() {
    std::vector<WindowChange> changes;
    Connection::Operation op(*c_);
    Display* d = c_->display();
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      switch (event.type) {
        case PropertyNotify:
          if (event.xproperty.window == c_->root() && event.xproperty.atom == active_atom_) {
            const auto active = c_->property32(c_->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            changes.push_back({WindowChange::Kind::FrontChanged, active.empty() ? 0 : active.front()});
          } else if (event.xproperty.atom == state_atom_ && watched_.count(event.xproperty.window)) {
            changes.push_back({WindowChange::Kind::Moved, event.xproperty.window});
          }
          break;
        case ConfigureNotify:
        case UnmapNotify:
        case MapNotify:
          if (auto window = watched_window(event.xany.window)) changes.push_back({WindowChange::Kind::Moved, *window});
          break;
        case ReparentNotify:
          // The window manager framed the window anew (it started, or restarted).
          if (event.xreparent.event == event.xreparent.window && watched_.count(event.xreparent.window)) {
            follow_frame(op, event.xreparent.window);
            changes.push_back({WindowChange::Kind::Moved, event.xreparent.window});
          }
          break;
        case DestroyNotify:
          if (const auto found = watched_.find(event.xdestroywindow.window); found != watched_.end()) {
            drop_frame(found->second);
            watched_.erase(found);
            changes.push_back({WindowChange::Kind::Gone, event.xdestroywindow.window});
          }
          break;
        default: break;
      }
    }
    (void)op.failed();
    return changes;
  }

  std::shared_ptr<Connection> c_;
  int wake_read_, wake_write_;
  Listener listener_;
  Atom active_atom_ = 0;
  Atom state_atom_ = 0;
  // Under the connection's lock: each watched window with its frame (0: none
  // seen), and each frame with its window.
  std::map<WindowHandle, Window> watched_;
  std::map<Window, WindowHandle> frames_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<WindowWatch> make_window_watch(WindowWatch::Listener listener) {
  auto connection = open_connection();
  if (!connection->display()) return nullptr;
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
  return std::make_unique<X11WindowWatch>(std::move(connection), pipe_fds[0], pipe_fds[1], std::move(listener));
}

}  // namespace velbrook::platform::x11
