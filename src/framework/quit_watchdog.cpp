#include "framework/quit_watchdog.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velbrook::framework {

void QuitWatchdog::arm(std::chrono::milliseconds bound, int code) {
  if (state_) return;
  state_ = std::make_shared<State>();
  state_->bound = bound;
  state_->deadline = std::chrono::steady_clock::now() + bound;
  // Detached: the process ends while it waits, whichever way comes first.
  std::thread([state = state_, code] {
    std::unique_lock lock(state->mutex);
    // A restart moves the deadline while this waits: wait for the one in force.
    while (!state->done) {
      const auto deadline = state->deadline;
      if (state->changed.wait_until(lock, deadline, [&] { return state->done || state->deadline != deadline; }))
        continue;
      spdlog::error("quit: not finished within {} ms; ending the program now", state->bound.count());
      spdlog::default_logger()->flush();
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(code);
    }
  }).detach();
}

void QuitWatchdog::restart(std::chrono::milliseconds bound) {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->bound = bound;
    state_->deadline = std::chrono::steady_clock::now() + bound;
  }
  state_->changed.notify_all();
}

void QuitWatchdog::disarm() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->done = true;
  }
  state_->changed.notify_all();
}

}  // namespace velbrook::framework
