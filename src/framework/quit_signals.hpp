#pragma once
// SIGTERM, SIGINT and SIGHUP as a quit on the main thread. The handler only
// writes the signal's number into a pipe; the event loop reads it there and
// takes the orderly way out, so nothing runs inside the handler itself.

namespace velbrook::framework {

class App;

class QuitSignals {
 public:
  // Installs the handlers (once per process). A signal that arrives before
  // listen() waits in the pipe and is heard when the event loop runs.
  static void install();
  // Reads the pipe on the main thread and quits `app` with exit code 0 on
  // each signal; a quit already under way stays the only one.
  static void listen(App& app);
};

}  // namespace velbrook::framework
