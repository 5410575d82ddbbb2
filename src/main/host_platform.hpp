#pragma once
// The running host's side of the portable delivery code: the platform
// backend (made once, kept in the application's shared state), the real
// pauses, standard output, the one delivery lock of the process, and the
// browser setting.
#include "delivery/delivery.hpp"
#include "framework/app.hpp"

#include <memory>
#include <string>

namespace velbrook::host {

platform::Platform& host_platform(framework::App& app);
DeliveryEnv host_delivery_env(framework::App& app);
// One line to standard output (not the log service), written whole.
void print_line(const std::string& line);
// The shared BrowserAttachSettings flag; false while none is registered.
bool include_browsers(framework::App& app);

// Runs `task` on the event-loop thread and suspends the calling task until
// it has run; its value is the task's value.
template <class F>
struct OnMainThread {
  framework::App& app;
  template <class Handler>
  void operator()(Handler handler, F task) const {
    using R = decltype(task());
    auto executor = asio::get_associated_executor(handler);
    // The posted function must be copyable; the handler is not.
    auto shared = std::make_shared<Handler>(std::move(handler));
    app.post_to_main([shared, task = std::move(task), executor]() mutable {
      R value = task();
      asio::post(executor, [shared, value = std::move(value)]() mutable { std::move(*shared)(std::move(value)); });
    });
  }
};

template <class F>
asio::awaitable<decltype(std::declval<F&>()())> on_main_thread(framework::App& app, F task) {
  using R = decltype(task());
  R value = co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(OnMainThread<F>{app},
                                                                                  asio::use_awaitable, std::move(task));
  co_return value;
}

}  // namespace velbrook::host
