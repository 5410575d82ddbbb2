#include "framework/quit_watchdog.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velbrook::framework {

void QuitWatchdog::arm(std::chrono::milliseconds bound, int code) {
  if (state_) return;
  state_ = std::make_shared<State>();
  // Detached: the process ends while it waits, whichever way comes first.
  std::thread([state = state_, bound, code] {
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, bound, [&] { return state->done; })) return;
    spdlog::error("quit: not finished within {} ms; ending the program now", bound.count());
    spdlog::default_logger()->flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  }).detach();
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
