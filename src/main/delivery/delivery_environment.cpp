#include "host_platform.hpp"

#include "docking/browser_attach_settings.hpp"

#include <spdlog/spdlog.h>

#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velbrook::host {

namespace {

std::mutex& output_mutex() {
  static std::mutex mutex;
  return mutex;
}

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

void install_host_platform(framework::App& app) {
  app.manage<platform::Platform>(std::shared_ptr<platform::Platform>(platform::create_platform()));
}

platform::Platform& host_platform(framework::App& app) {
  auto platform = app.state<platform::Platform>();
  if (!platform) throw std::logic_error("the platform is used before the set-up step made it");
  return *platform;
}

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex());
  std::cout << line << '\n' << std::flush;
}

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
  };
}

bool include_browsers(framework::App& app) {
  auto settings = app.state<BrowserAttachSettings>();
  if (!settings) return false;
  std::lock_guard lock(settings->lock);
  return settings->include_browsers;
}

}  // namespace velbrook::host
