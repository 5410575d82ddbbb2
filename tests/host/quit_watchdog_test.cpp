// The bound on a quit: an armed watchdog ends a process whose quit never
// finishes, with the quit's code and a log line; a disarmed one lets it be.
#include "framework/quit_watchdog.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using velbrook::framework::QuitWatchdog;

TEST(QuitWatchdogDeathTest, EndsAQuitThatNeverFinishesWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        spdlog::set_default_logger(spdlog::stderr_logger_mt("quit"));
        QuitWatchdog watchdog;
        watchdog.arm(50ms, 7);
        watchdog.arm(10s, 9);  // the first deadline and code stand
        for (;;) ::pause();    // a quit that hangs: only the watchdog ends it
      },
      testing::ExitedWithCode(7), "quit: not finished within 50 ms; ending the program now");
}

TEST(QuitWatchdogDeathTest, ARestartMovesTheDeadlineAndTheBoundItNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        spdlog::set_default_logger(spdlog::stderr_logger_mt("quit"));
        QuitWatchdog watchdog;
        watchdog.arm(100ms, 5);
        watchdog.restart(400ms);  // the first deadline would have named 100 ms
        for (;;) ::pause();
      },
      testing::ExitedWithCode(5), "quit: not finished within 400 ms; ending the program now");
}

TEST(QuitWatchdogDeathTest, DisarmedItLetsTheProcessEndItsOwnWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QuitWatchdog watchdog;
        watchdog.arm(50ms, 7);
        watchdog.disarm();
        std::this_thread::sleep_for(300ms);  // well past the bound
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
