#pragma once
// X errors of our own display connections, caught instead of ending the
// process. Each watched connection keeps its first error itself, before
// Xlib's one process-wide error handler would see it: other libraries in the
// process set that handler for a moment from their own threads, and an error
// of ours that arrived in such a moment would be lost. The errors of every
// other connection (Qt's) still go to whatever handler is set.
//
// Requests are checked in groups: an ErrorTrap lives around each group of
// Xlib calls that one operation makes, so that no error outlives the
// operation that caused it, whatever path it returns by.
#include <X11/Xlib.h>

namespace velbrook::platform::x11 {

// From opening a connection of ours until just before it is closed.
void watch_errors(Display* display);
void unwatch_errors(Display* display);

// A broken connection (the display server gone) makes the calls on
// `display` fail instead of ending the process (display_loss_x11.cpp).
void survive_io_errors(Display* display);

// Made by the one thread that uses `display` for now (the caller holds the
// connection's lock, or owns the connection). On entry it syncs and forgets
// older errors; on exit it syncs and forgets the group's own. A sync is
// skipped where every request so far has been answered already. A null display
// makes a trap that does nothing.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has processed every request so far (a round
  // trip only when one is still unanswered), then the X error code of the
  // first that failed since the trap was set or last asked (0: none) and
  // forgets it.
  int take_error();

 private:
  Display* display_;
};

}  // namespace velbrook::platform::x11
