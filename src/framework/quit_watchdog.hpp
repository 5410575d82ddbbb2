#pragma once
// The bound on a quit: once armed, ends the process with the quit's exit
// code when the orderly way out has not finished in time, and logs that it
// did. Disarmed at the very end of the orderly way.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velbrook::framework {

class QuitWatchdog {
 public:
  // Arms once; later calls keep the first deadline and code.
  void arm(std::chrono::milliseconds bound, int code);
  // Moves the deadline to `bound` from now (a quit that waits for work, or
  // tears down after such a wait, gets the time it was given for that);
  // nothing when not armed.
  void restart(std::chrono::milliseconds bound);
  void disarm();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::chrono::milliseconds bound{};
    std::chrono::steady_clock::time_point deadline;
  };
  // Shared with the watching thread, which may outlive this object.
  std::shared_ptr<State> state_;
};

}  // namespace velbrook::framework
