#pragma once
// The running host's side of the portable delivery code: the platform
// backend (made once by the set-up step, kept in the application's shared
// state), the real pauses, standard output, the one delivery lock of the
// process, and the browser setting.
#include "delivery/delivery.hpp"
#include "framework/app.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velbrook::host {

// Makes the platform backend; the set-up step calls it once, on the main
// thread, before any command can run.
void install_host_platform(framework::App& app);
// The backend install_host_platform made; any thread.
platform::Platform& host_platform(framework::App& app);
DeliveryEnv host_delivery_env(framework::App& app);
// One line to standard output (not the log service), written whole.
void print_line(const std::string& line);
// The shared BrowserAttachSettings flag; false while none is registered.
bool include_browsers(framework::App& app);

// Starts `start` on the event-loop thread and suspends the calling task until
// the completion `start` was handed has been called (there or later, once);
// its value is the completion's value.
template <class R>
struct OnMainThreadUntilDone {
  framework::App& app;
  template <class Handler>
  void operator()(Handler handler, std::function<void(std::function<void(R)>)> start) const {
    auto executor = asio::get_associated_executor(handler);
    // The posted function must be copyable; the handler is not.
    auto shared = std::make_shared<Handler>(std::move(handler));
    app.post_to_main([shared, start = std::move(start), executor] {
      start([shared, executor](R value) {
        asio::post(executor, [shared, value = std::move(value)]() mutable { std::move(*shared)(std::move(value)); });
      });
    });
  }
};

template <class R>
asio::awaitable<R> on_main_thread_until_done(framework::App& app, std::function<void(std::function<void(R)>)> start) {
  R value = co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(OnMainThreadUntilDone<R>{app},
                                                                                  asio::use_awaitable, std::move(start));
  co_return value;
}

// Runs `task` on the event-loop thread and suspends the calling task until
// it has run; its value is the task's value.
template <class F>
asio::awaitable<decltype(std::declval<F&>()())> on_main_thread(framework::App& app, F task) {
  using R = decltype(task());
  // A named function, not a temporary in the co_await expression: GCC 12
  // destroys such temporaries twice.
  std::function<void(std::function<void(R)>)> start = [task = std::move(task)](std::function<void(R)> done) mutable {
    done(task());
  };
  co_return co_await on_main_thread_until_done<R>(app, std::move(start));
}

}  // namespace velbrook::host
