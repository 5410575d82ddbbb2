// Other programs' windows through EWMH: the window manager's client list in
// stacking order, _NET_ACTIVE_WINDOW for the foreground window and for
// activation requests, _NET_WM_PID and /proc for the process image. Waiting
// for a window to take the focus reads X events on a second connection of
// its own, so that the queries of other threads never wait behind it.
#include "platform/x11/x11_connection.hpp"

#include "platform/utf16.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <unistd.h>

namespace velbrook::platform::x11 {

namespace {

std::string errno_text(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

class X11WindowSystem : public WindowSystem {
 public:
  explicit X11WindowSystem(std::shared_ptr<Connection> connection)
      : c_(std::move(connection)), watch_(open_connection()) {}

  std::vector<WindowHandle> top_level_windows() override {
    if (!c_->display()) return {};
    Connection::Operation op(*c_);
    // Bottom to top; the first is the one at the bottom.
    auto list = c_->property32(c_->root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (list.empty()) list = c_->property32(c_->root(), "_NET_CLIENT_LIST", XA_WINDOW);
    return {list.rbegin(), list.rend()};
  }

  bool is_visible(WindowHandle window) override {
    if (!c_->display()) return false;
    Connection::Operation op(*c_);
    XWindowAttributes attributes;
    const bool known = XGetWindowAttributes(c_->display(), window, &attributes) != 0;
    return known && !op.failed() && attributes.map_state == IsViewable;
  }

  // The window manager's clients are top-level windows: no parent of their own.
  std::optional<WindowHandle> parent(WindowHandle) override { return std::nullopt; }

  std::optional<WindowHandle> owner(WindowHandle window) override {
    if (!c_->display()) return std::nullopt;
    Connection::Operation op(*c_);
    Window transient_for = 0;
    const bool has_hint = XGetTransientForHint(c_->display(), window, &transient_for) != 0;
    if (op.failed() || !has_hint || transient_for == 0) return std::nullopt;
    return transient_for;
  }

  std::u16string title(WindowHandle window) override {
    if (!c_->display()) return {};
    Connection::Operation op(*c_);
    if (auto name = c_->property_bytes(window, "_NET_WM_NAME", c_->atom("UTF8_STRING"))) return utf8_to_utf16(*name);
    return utf8_to_utf16(legacy_name(window));
  }

  ProcessImage process_image(WindowHandle window) override {
    ProcessImage image;
    if (!c_->display()) {
      image.status = ProcessImage::Outcome::OpenFailed;
      image.open_error = "the X display is not open";
      return image;
    }
    std::vector<unsigned long> pid;
    {
      Connection::Operation op(*c_);
      pid = c_->property32(window, "_NET_WM_PID", XA_CARDINAL);
    }
    if (pid.empty()) {
      image.status = ProcessImage::Outcome::OpenFailed;
      image.open_error = "the window names no process (_NET_WM_PID)";
      return image;
    }
    const std::string proc = "/proc/" + std::to_string(pid.front());
    struct stat info;
    if (::stat(proc.c_str(), &info) != 0) {
      image.status = ProcessImage::Outcome::OpenFailed;
      image.open_error = errno_text(errno);
      return image;
    }
    std::string path(4096, '\0');
    const ssize_t length = ::readlink((proc + "/exe").c_str(), path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
      image.status = ProcessImage::Outcome::QueryFailed;
      return image;
    }
    path.resize(static_cast<std::size_t>(length));
    image.status = ProcessImage::Outcome::Ok;
    image.path = utf8_to_utf16(path);
    return image;
  }

  std::optional<std::uint64_t> process_id(WindowHandle window) override {
    if (!c_->display()) return std::nullopt;
    Connection::Operation op(*c_);
    const auto pid = c_->property32(window, "_NET_WM_PID", XA_CARDINAL);
    if (op.failed() || pid.empty() || pid.front() == 0) return std::nullopt;
    return pid.front();
  }

  // WM_TRANSIENT_FOR: the window manager keeps a transient window above the
  // window it belongs to when that one is raised or clicked, and hands it no
  // focus for that. It restacks it only then: a chat window maximised or
  // raised on its own would still cover it, so it is also raised above the
  // chat window right away, through the window manager's restack request
  // where it has one, else by a plain raise, which it handles the same way.
  bool keep_above(WindowHandle own, std::optional<WindowHandle> chat) override {
    if (!c_->display()) return false;
    Connection::Operation op(*c_);
    if (!chat) {
      XDeleteProperty(c_->display(), own, XA_WM_TRANSIENT_FOR);
      return !op.failed();
    }
    XSetTransientForHint(c_->display(), own, *chat);
    // Raised only when it is not above already: a raise restacks the chat
    // window's frame too with some window managers, and news of that would
    // bring the main window here again.
    if (stacked_above(*c_, own, *chat)) return !op.failed();
    if (supports(*c_, "_NET_RESTACK_WINDOW")) {
      ask_window_manager(*c_, own, "_NET_RESTACK_WINDOW", static_cast<long>(*chat), Above);
    } else {
      XRaiseWindow(c_->display(), own);
    }
    return !op.failed();
  }

  std::optional<WindowHandle> foreground_window() override {
    if (!c_->display()) return std::nullopt;
    Connection::Operation op(*c_);
    return active_window();
  }

  std::optional<ScreenRect> outer_rect(WindowHandle window) override {
    if (!c_->display()) return std::nullopt;
    Connection::Operation op(*c_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(c_->display(), window, &attributes) || op.failed()) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(c_->display(), window, c_->root(), 0, 0, &x, &y, &child) || op.failed())
      return std::nullopt;
    // The frame that the window manager draws around it: left, right, top, bottom.
    auto frame = c_->property32(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    frame.resize(4, 0);
    return ScreenRect{static_cast<std::int32_t>(x - static_cast<long>(frame[0])),
                      static_cast<std::int32_t>(y - static_cast<long>(frame[2])),
                      static_cast<std::int32_t>(x + attributes.width + static_cast<long>(frame[1])),
                      static_cast<std::int32_t>(y + attributes.height + static_cast<long>(frame[3]))};
  }

  bool bring_to_front(WindowHandle window) override {
    if (!c_->display()) return false;
    Connection::Operation op(*c_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(c_->display(), window, &attributes) || op.failed()) return false;
    if (!has_window_manager()) {
      XMapRaised(c_->display(), window);
      XSetInputFocus(c_->display(), window, RevertToParent, CurrentTime);
      return !op.failed();
    }
    ask_window_manager(*c_, window, "_NET_ACTIVE_WINDOW", static_cast<long>(c_->server_time()),
                       static_cast<long>(active_window().value_or(0)));
    return !op.failed();
  }

  bool has_input_focus(WindowHandle window) override {
    if (!c_->display()) return false;
    Connection::Operation op(*c_);
    return focused(*c_, op, window);
  }

  // Listens for what the window manager does on an activation: it sets
  // _NET_ACTIVE_WINDOW on the root window and moves the input focus into the
  // window (FocusIn). Each event is a cue to look again; the window's
  // destruction ends the wait at once.
  bool wait_for_input_focus(WindowHandle window, std::chrono::milliseconds bound) override {
    Connection& w = *watch_;
    if (!w.display()) return has_input_focus(window);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    Connection::Operation op(w);
    Display* d = w.display();
    XSelectInput(d, w.root(), PropertyChangeMask);
    XSelectInput(d, window, FocusChangeMask | StructureNotifyMask);
    bool holds = false;
    // A window that names nothing fails the selection: it is gone.
    for (bool gone = op.failed(); !gone;) {
      if ((holds = focused(w, op, window))) break;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (!XPending(d)) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
      }
      while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) gone = true;
      }
    }
    XSelectInput(d, window, NoEventMask);
    XSelectInput(d, w.root(), NoEventMask);
    XSync(d, True);  // drops what is still queued
    (void)op.failed();
    return holds;
  }

 private:
  // Called inside an operation on the connection.
  std::optional<WindowHandle> active_window() { return active_window(*c_); }
  bool has_window_manager() { return has_window_manager(*c_); }

  static std::optional<WindowHandle> active_window(Connection& c) {
    const auto active = c.property32(c.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (active.empty() || active.front() == 0) return std::nullopt;
    return active.front();
  }

  // An EWMH request about `window` to the window manager, as a pager makes
  // it (a source that window managers obey). Called inside an operation.
  static void ask_window_manager(Connection& c, Window window, const char* message, long first, long second) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = c.atom(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager
    event.xclient.data.l[1] = first;
    event.xclient.data.l[2] = second;
    XSendEvent(c.display(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // True when the window manager's stacking order has `upper` above `lower`.
  static bool stacked_above(Connection& c, Window upper, Window lower) {
    const auto list = c.property32(c.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);  // bottom to top
    const auto u = std::find(list.begin(), list.end(), upper);
    const auto l = std::find(list.begin(), list.end(), lower);
    return u != list.end() && l != list.end() && u > l;
  }

  // The window manager lists the hint or request in _NET_SUPPORTED.
  static bool supports(Connection& c, const char* name) {
    const auto supported = c.property32(c.root(), "_NET_SUPPORTED", XA_ATOM);
    return std::find(supported.begin(), supported.end(), c.atom(name)) != supported.end();
  }

  static bool has_window_manager(Connection& c) {
    return !c.property32(c.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
  }

  // The window is the window manager's active window and the input focus is
  // in it. Called inside an operation on `c`.
  static bool focused(Connection& c, Connection::Operation& op, WindowHandle window) {
    if (has_window_manager(c) && active_window(c) != window) return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(c.display(), &focus, &revert);
    if (op.failed() || focus == None || focus == PointerRoot) return false;
    return is_inside(c, focus, window);
  }

  // True when `inner` is `outer` or one of its descendants.
  static bool is_inside(Connection& c, Window inner, Window outer) {
    for (Window w = inner; w && w != c.root();) {
      if (w == outer) return true;
      Window root = 0, parent = 0;
      Window* children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(c.display(), w, &root, &parent, &children, &count)) break;
      if (children) XFree(children);
      w = parent;
    }
    return false;
  }

  // WM_NAME in whatever encoding the window used, as UTF-8.
  std::string legacy_name(Window window) {
    XTextProperty property{};
    std::string out;
    if (XGetWMName(c_->display(), window, &property) && property.value) {
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(c_->display(), &property, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) out = list[0];
        XFreeStringList(list);
      }
      XFree(property.value);
    }
    return out;
  }

  std::shared_ptr<Connection> c_;
  std::shared_ptr<Connection> watch_;  // wait_for_input_focus only
};

}  // namespace

std::unique_ptr<WindowSystem> make_window_system(std::shared_ptr<Connection> connection) {
  return std::make_unique<X11WindowSystem>(std::move(connection));
}

}  // namespace velbrook::platform::x11
