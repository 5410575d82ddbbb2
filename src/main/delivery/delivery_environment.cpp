#include "main/delivery/delivery_environment.hpp"

#include "main/host_state.hpp"
#include "main/recognition/remembered_windows.hpp"

#include <QtGlobal>

#include <spdlog/spdlog.h>

#include <thread>

namespace velbrook::host {

namespace {

AsyncLock& delivery_lock() {
  static AsyncLock lock;
  return lock;
}

UnfetchedPastes& unfetched_pastes() {
  static UnfetchedPastes pastes([](const std::string& line) { spdlog::warn("{}", line); });
  return pastes;
}

asio::awaitable<void> wait_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace

DeliveryEnv host_delivery_env(framework::App& app) {
  return DeliveryEnv{
      host_platform(app),
      // The one sleep on a runtime worker: the short pauses inside one key
      // sequence, which block it as a key sequence should.
      [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); },
      wait_for,
      print_line,
      delivery_lock(),
      unfetched_pastes(),
      known_windows(),
      // The debug switch, off unless the variable is set to 1.
      qEnvironmentVariable("VELBROOK_PRINT_PHRASE_TEXTS") == "1",
  };
}

}  // namespace velbrook::host
