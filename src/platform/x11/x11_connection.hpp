#pragma once
// The X11 backend's connection (Xlib side only): one Display behind one
// lock, with X errors of its requests caught instead of ending the process.
#include "platform/x11/x11_backend.hpp"
#include "platform/x11/x11_error_trap.hpp"

#include <X11/Xlib.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velbrook::platform::x11 {

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Null when the display could not be opened.
  Display* display() const { return display_; }
  Window root() const { return root_; }

  // One operation's exclusive use of the connection: its lock, and an error
  // trap around the requests the operation makes. Everything below is called
  // inside one.
  class Operation {
   public:
    explicit Operation(Connection& connection) : lock_(connection.mutex_), trap_(connection.display_) {}
    // True when a request of this operation since it began, or since the
    // last check, failed.
    bool failed() { return trap_.take_error() != 0; }

   private:
    std::lock_guard<std::mutex> lock_;
    ErrorTrap trap_;  // declared last: syncs before the lock is let go
  };

  Atom atom(const char* name);
  // A 32-bit property as a list of values (CARDINAL, WINDOW, ...); empty when missing.
  std::vector<unsigned long> property32(Window window, const char* name, Atom type);
  // A text property as raw bytes, or none when missing.
  std::optional<std::string> property_bytes(Window window, const char* name, Atom type);
  // The server's current time, for requests that want a real timestamp.
  Time server_time();

  // Events already read from the server and not yet taken; takes the lock
  // itself and makes no request.
  int queued_events();

 private:
  template <class Use>
  void read_property(Window window, const char* name, Atom type, int wanted_format, Use use);
  Display* display_ = nullptr;
  Window root_ = 0;
  Window time_window_ = 0;
  std::mutex mutex_;
};

}  // namespace velbrook::platform::x11
