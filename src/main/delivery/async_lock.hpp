#pragma once
// A mutual-exclusion lock for coroutine tasks: a task that waits for it is
// suspended, not its thread. Waiters get the lock in the order they asked.
#include "framework/asio_prelude.hpp"

#include <deque>
#include <memory>
#include <mutex>

namespace velbrook::host {

class AsyncLock {
 public:
  // Holds the lock until destroyed.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncLock* lock) : lock_(lock) {}
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        release();
        lock_ = std::exchange(other.lock_, nullptr);
      }
      return *this;
    }
    ~Guard() { release(); }

   private:
    void release() {
      if (lock_) std::exchange(lock_, nullptr)->unlock();
    }
    AsyncLock* lock_ = nullptr;
  };

  asio::awaitable<Guard> acquire() {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [this](auto handler) {
          auto waiter = std::make_unique<Waiter<decltype(handler)>>(std::move(handler));
          std::unique_lock lock(mutex_);
          if (!held_) {
            held_ = true;
            lock.unlock();
            waiter->resume();
            return;
          }
          waiters_.push_back(std::move(waiter));
        },
        asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  struct WaiterBase {
    virtual ~WaiterBase() = default;
    virtual void resume() = 0;
  };
  template <class Handler>
  struct Waiter : WaiterBase {
    explicit Waiter(Handler h) : handler(std::move(h)) {}
    // The waiting task continues on its own executor, never inside unlock().
    void resume() override { asio::post(std::move(handler)); }
    Handler handler;
  };

  void unlock() {
    std::unique_lock lock(mutex_);
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    auto next = std::move(waiters_.front());
    waiters_.pop_front();
    lock.unlock();
    next->resume();  // the lock passes to the next waiter as it is
  }

  std::mutex mutex_;
  bool held_ = false;
  std::deque<std::unique_ptr<WaiterBase>> waiters_;
};

}  // namespace velbrook::host
