// The asynchronous runtime keeps no workers until it is first used, and a
// task given to it then runs.
#include "framework/runtime.hpp"

#include <gtest/gtest.h>

#include <future>

namespace {

using namespace velbrook;
using framework::Runtime;

TEST(Runtime, StartsItsWorkersWithTheFirstTaskAndRunsIt) {
  Runtime runtime(3);
  EXPECT_EQ(runtime.workers(), 0u);
  std::promise<void> ran;
  runtime.spawn([&ran]() -> asio::awaitable<void> {
    ran.set_value();
    co_return;
  });
  ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(runtime.workers(), 3u);
  runtime.stop();
  EXPECT_EQ(runtime.workers(), 0u);
}

TEST(Runtime, StopsWithoutEverHavingStarted) {
  Runtime runtime;
  runtime.shut_down(std::chrono::milliseconds(10), [] {});
  EXPECT_EQ(runtime.workers(), 0u);
}

}  // namespace
