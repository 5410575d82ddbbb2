// The window manager's news on a connection of its own, read by one thread:
// PropertyNotify of _NET_ACTIVE_WINDOW on the root window (the front window
// changed) and StructureNotify of each watched window (moved, resized,
// hidden, destroyed). The thread sleeps in poll() until the server or a
// caller wakes it; nothing is asked of the server while nothing happens.
#include "x11_connection.hpp"

#include <X11/Xatom.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>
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
      if (!watched_.insert(window).second) return;
      XSelectInput(c_->display(), window, StructureNotifyMask);
      // A window that names nothing fails the selection.
      gone = op.failed();
      if (gone) watched_.erase(window);
    }
    if (gone) listener_({WindowChange::Kind::Gone, window});
    // The sync of the selection may have queued events the thread has not seen.
    wake();
  }

  void unwatch(WindowHandle window) override {
    {
      Connection::Operation op(*c_);
      if (watched_.erase(window) == 0) return;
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
          }
          break;
        case ConfigureNotify:
        case UnmapNotify:
        case MapNotify:
          if (watched_.count(event.xany.window)) changes.push_back({WindowChange::Kind::Moved, event.xany.window});
          break;
        case DestroyNotify:
          if (watched_.erase(event.xdestroywindow.window))
            changes.push_back({WindowChange::Kind::Gone, event.xdestroywindow.window});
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
  std::set<WindowHandle> watched_;  // under the connection's lock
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
