#pragma once
// Waiting, from a task, for something that happens later on the event-loop
// thread (a window destroyed, a page loaded), with a bound on the wait.
#include "framework/app.hpp"
#include "core/result.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velbrook::host {

namespace detail {

// Resumes the waiting task once, with the first outcome that arrives: the
// armed code's or the time-out's.
template <class Handler>
class FirstOutcome {
 public:
  explicit FirstOutcome(Handler handler)
      : executor_(asio::get_associated_executor(handler)), handler_(std::move(handler)), timer_(executor_) {}

  void complete(Result<void> outcome) {
    std::optional<Handler> handler;
    {
      std::lock_guard lock(mutex_);
      if (!handler_) return;
      handler.emplace(std::move(*handler_));
      handler_.reset();
    }
    asio::post(executor_, [handler = std::move(*handler), outcome = std::move(outcome)]() mutable {
      std::move(handler)(std::move(outcome));
    });
  }

  asio::steady_timer& timer() { return timer_; }

 private:
  asio::associated_executor_t<Handler> executor_;
  std::mutex mutex_;
  std::optional<Handler> handler_;
  asio::steady_timer timer_;
};

template <class Arm>
struct ArmOnMainThread {
  framework::App& app;
  std::chrono::milliseconds bound;
  std::string timeout_error;

  template <class Handler>
  void operator()(Handler handler, Arm arm) const {
    auto state = std::make_shared<FirstOutcome<Handler>>(std::move(handler));
    // The timer is touched only here; a late expiry finds the task resumed and does nothing.
    state->timer().expires_after(bound);
    state->timer().async_wait([state, error = timeout_error](const boost::system::error_code& ec) {
      if (!ec) state->complete(fail(error));
    });
    app.post_to_main([state, arm = std::move(arm)]() mutable {
      arm([state](Result<void> outcome) { state->complete(std::move(outcome)); });
    });
  }
};

}  // namespace detail

// Runs `arm(done)` on the event-loop thread. The armed code calls `done` (a
// copyable callable taking a Result<void>) on that thread, at once or later;
// the task resumes with the first call's outcome, or with `timeout_error`
// once `bound` has passed. Calls after the first are ignored.
template <class Arm>
asio::awaitable<Result<void>> wait_on_main_thread(framework::App& app, std::chrono::milliseconds bound,
                                                  std::string timeout_error, Arm arm) {
  // Named, not temporaries of the co_await expression: GCC 12 destroys such
  // temporaries twice when they own memory.
  detail::ArmOnMainThread<Arm> initiation{app, bound, std::move(timeout_error)};
  auto wait = asio::async_initiate<decltype(asio::use_awaitable), void(Result<void>)>(
      std::move(initiation), asio::use_awaitable, std::move(arm));
  Result<void> outcome = co_await std::move(wait);
  co_return outcome;
}

}  // namespace velbrook::host
