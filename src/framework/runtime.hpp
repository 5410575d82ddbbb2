#pragma once
// The asynchronous runtime: a multi-threaded io_context on which the host's
// commands run as coroutine tasks. Its workers never sleep: a pause is a
// steady_timer that suspends the task. The only blocking waits on a worker
// are the short pauses inside one key sequence and the waits for the main
// thread's answer to a window or clipboard operation. The workers start with
// the first use of the runtime, not with the program: a start that runs no
// command yet keeps no idle pool.
#include "framework/asio_prelude.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velbrook::framework {

class Runtime {
 public:
  static constexpr unsigned kDefaultThreads = 4;
  explicit Runtime(unsigned threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() {
    start_workers();
    return io_;
  }
  asio::any_io_executor executor() { return io().get_executor(); }

  template <class Awaitable>
  void spawn(Awaitable&& task) {
    asio::co_spawn(io(), std::forward<Awaitable>(task), asio::detached);
  }

  // Lets the running tasks finish for at most `grace`, then stops the rest
  // where they stand, and joins every worker. `serve` is called over and
  // over meanwhile: the caller answers there what the workers wait for.
  // Nothing posted afterwards runs.
  void shut_down(std::chrono::milliseconds grace, const std::function<void()>& serve);
  // Stops at once and joins.
  void stop();

  // Workers running now (0 before the first use and after a stop).
  unsigned workers() const { return running_; }

 private:
  void start_workers();

  unsigned thread_count_;
  std::once_flag started_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> threads_;
  std::atomic<unsigned> running_{0};
};

}  // namespace velbrook::framework
