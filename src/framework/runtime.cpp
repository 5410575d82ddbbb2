#include "framework/runtime.hpp"

namespace velbrook::framework {

// A small pool, whatever the machine: its tasks mostly wait, and only a key
// sequence blocks a worker for its short pauses.
Runtime::Runtime(unsigned threads)
    : thread_count_(threads == 0 ? kDefaultThreads : threads), work_(asio::make_work_guard(io_)) {}

void Runtime::start_workers() {
  std::call_once(started_, [this] {
    for (unsigned i = 0; i < thread_count_; ++i) {
      ++running_;
      threads_.emplace_back([this] {
        io_.run();
        --running_;
      });
    }
  });
}

Runtime::~Runtime() { stop(); }

void Runtime::shut_down(std::chrono::milliseconds grace, const std::function<void()>& serve) {
  // Without the guard, the workers return once no task is left.
  work_.reset();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (running_ > 0 && std::chrono::steady_clock::now() < deadline) serve();
  io_.stop();
  while (running_ > 0) serve();
  stop();
}

void Runtime::stop() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}

}  // namespace velbrook::framework
