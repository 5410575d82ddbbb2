// Tasks waiting for the event-loop thread: a value handed back, the first
// of several outcomes, an answer that comes later, and the bound of a wait.
#include "framework/main_thread.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace velbrook;
using namespace std::chrono_literals;

class MainThread : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "main_thread_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override { app_ = std::make_unique<framework::App>(framework::AppContext{}, plugins_); }

  // Runs `task` on the runtime and serves the event loop here until it has
  // ended; gives up (and fails) after 10 s so that a lost wake-up cannot hang the suite.
  template <class R>
  R run(std::function<asio::awaitable<R>()> task) {
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    // Parameters, not captures: they live in the coroutine's frame.
    auto body = [](std::function<asio::awaitable<R>()> task,
                   std::shared_ptr<std::promise<R>> promise) -> asio::awaitable<void> {
      R value = co_await task();
      promise->set_value(std::move(value));
    };
    app_->runtime().spawn(body(std::move(task), promise));
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (future.wait_for(0ms) != std::future_status::ready && std::chrono::steady_clock::now() < give_up)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(future.wait_for(0ms), std::future_status::ready);
    return future.get();
  }

  framework::PluginRegistry plugins_;
  std::unique_ptr<framework::App> app_;
};

TEST_F(MainThread, RunsTheTaskThereAndHandsBackItsValue) {
  framework::App& app = *app_;
  const std::string answer = run<std::string>([&app]() -> asio::awaitable<std::string> {
    auto task = [] { return std::string(framework::App::on_main_thread() ? "on the main thread" : "elsewhere"); };
    std::string value = co_await framework::on_main_thread(app, task);
    co_return value;
  });
  EXPECT_EQ(answer, "on the main thread");
}

TEST_F(MainThread, ResumesWithTheFirstOutcomeOnly) {
  framework::App& app = *app_;
  const Result<void> outcome = run<Result<void>>([&app]() -> asio::awaitable<Result<void>> {
    auto arm = [](auto done) {
      done(fail("first"));
      done({});
      done(fail("third"));
    };
    Result<void> first = co_await framework::wait_on_main_thread(app, 10s, "timed out", arm);
    co_return first;
  });
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "first");
}

TEST_F(MainThread, WaitsWithoutABoundForAnAnswerThatComesLater) {
  framework::App& app = *app_;
  const int answer = run<int>([&app]() -> asio::awaitable<int> {
    auto arm = [](auto done) { QTimer::singleShot(0, [done] { done(42); }); };
    int value = co_await framework::on_main_thread_until_done<int>(app, arm);
    co_return value;
  });
  EXPECT_EQ(answer, 42);
}

TEST_F(MainThread, ABoundedWaitEndsWithItsTextAndIgnoresALateAnswer) {
  framework::App& app = *app_;
  auto late = std::make_shared<std::function<void(Result<void>)>>();
  const Result<void> outcome = run<Result<void>>([&app, late]() -> asio::awaitable<Result<void>> {
    auto arm = [late](auto done) { *late = done; };  // answered only after the wait has ended
    Result<void> waited = co_await framework::wait_on_main_thread(app, 20ms, "the page did not answer", arm);
    co_return waited;
  });
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "the page did not answer");
  ASSERT_TRUE(*late);
  (*late)({});  // nothing left to resume: must neither crash nor resume twice
  QCoreApplication::processEvents();
}

}  // namespace
