#pragma once
// Waiting, from a task of the runtime, for work on the event-loop thread:
// a task run there, or something that happens there later (a dialog
// answered, a window destroyed, a page loaded), optionally with a bound.
// The task is suspended meanwhile and holds no worker. (App::run_on_main is
// the blocking form for code that is not a task.)
//
// GCC 12 destroys temporaries of a co_await expression twice when they own
// memory, so every operand below is a named local, never a temporary.
#include "framework/app.hpp"
#include "core/result.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velbrook::framework {

namespace detail {

// Resumes the waiting task once, with the first outcome that arrives: the
// armed code's or the time-out's.
template <class R, class Handler>
class FirstOutcome {
 public:
  explicit FirstOutcome(Handler handler)
      : executor_(asio::get_associated_executor(handler)), handler_(std::move(handler)), timer_(executor_) {}

  void complete(R outcome) {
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

template <class R, class Arm>
struct ArmOnMainThread {
  App& app;
  std::chrono::milliseconds bound;
  std::function<R()> on_timeout;  // empty: no bound

  template <class Handler>
  void operator()(Handler handler, Arm arm) const {
    auto state = std::make_shared<FirstOutcome<R, Handler>>(std::move(handler));
    if (on_timeout) {
      // The timer is touched only here; a late expiry finds the task resumed and does nothing.
      state->timer().expires_after(bound);
      state->timer().async_wait([state, on_timeout = on_timeout](const boost::system::error_code& ec) {
        if (!ec) state->complete(on_timeout());
      });
    }
    app.post_to_main(
        [state, arm = std::move(arm)]() mutable { arm([state](R outcome) { state->complete(std::move(outcome)); }); });
  }
};

template <class R, class Arm>
asio::awaitable<R> arm_on_main_thread(App& app, std::chrono::milliseconds bound, std::function<R()> on_timeout,
                                      Arm arm) {
  ArmOnMainThread<R, Arm> initiation{app, bound, std::move(on_timeout)};
  auto wait = asio::async_initiate<decltype(asio::use_awaitable), void(R)>(std::move(initiation), asio::use_awaitable,
                                                                           std::move(arm));
  R outcome = co_await std::move(wait);
  co_return outcome;
}

}  // namespace detail

// Runs `arm(done)` on the event-loop thread. The armed code calls `done` (a
// copyable callable taking an R) on that thread, at once or later; the task
// resumes with the first call's value. Calls after the first are ignored.
template <class R, class Arm>
asio::awaitable<R> on_main_thread_until_done(App& app, Arm arm) {
  R outcome = co_await detail::arm_on_main_thread<R>(app, {}, {}, std::move(arm));
  co_return outcome;
}

// As on_main_thread_until_done, with a bound: once `bound` has passed
// without a call of `done`, the task resumes with `timeout_error`.
template <class Arm>
asio::awaitable<Result<void>> wait_on_main_thread(App& app, std::chrono::milliseconds bound, std::string timeout_error,
                                                  Arm arm) {
  std::function<Result<void>()> on_timeout = [error = std::move(timeout_error)]() -> Result<void> {
    return fail(error);
  };
  Result<void> outcome =
      co_await detail::arm_on_main_thread<Result<void>>(app, bound, std::move(on_timeout), std::move(arm));
  co_return outcome;
}

// Runs `task` on the event-loop thread; the task resumes with its value.
template <class F>
asio::awaitable<decltype(std::declval<F&>()())> on_main_thread(App& app, F task) {
  using R = decltype(task());
  auto arm = [task = std::move(task)](auto done) mutable { done(task()); };
  R value = co_await on_main_thread_until_done<R>(app, std::move(arm));
  co_return value;
}

}  // namespace velbrook::framework
