// The one way out with real windows: a quit runs its steps once while the
// windows still exist, destroys them, refuses new ones and ends the event
// loop with the first quit's code, whether it comes from the main thread,
// another thread, the last window closing or a signal. Needs a display.
#include "web_app_env.hpp"

#include "framework/quit_signals.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <optional>
#include <functional>
#include <thread>

namespace {

using namespace velbrook;
using testing_support::hidden_window;

struct Outcome {
  int code = -2;
  int steps = 0;
  std::size_t windows_at_step = 0;
  std::size_t windows_after = 0;
  std::string refusal;
};

class AppQuit : public testing_support::WebAppTest {
 protected:
  // Two windows, then the event loop with `quit` as its first task.
  Outcome run(const std::function<void(framework::App&)>& quit) {
    Outcome out;
    app_->on_quit([&] {
      ++out.steps;
      out.windows_at_step = app_->windows().size();
    });
    EXPECT_TRUE(app_->create_window(hidden_window("main")).ok());
    EXPECT_TRUE(app_->create_window(hidden_window("toolbar")).ok());
    QTimer stuck;  // a quit that never ends the loop fails here, not by a time-out
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    stuck.start(10000);
    QTimer::singleShot(0, [&] { quit(*app_); });
    out.code = QApplication::exec();
    out.windows_after = app_->windows().size();
    auto refused = app_->create_window(hidden_window("translation"));
    out.refusal = refused.ok() ? "created" : refused.error();
    return out;
  }
};

TEST_F(AppQuit, ByTheMainThread) {
  const Outcome out = run([](framework::App& app) {
    app.quit(3);
    app.quit(5);  // under way already: dropped
  });
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_at_step, 2u);
  EXPECT_EQ(out.windows_after, 0u);
  EXPECT_EQ(out.refusal, "the program is quitting");
}

TEST_F(AppQuit, ByAnotherThread) {
  const Outcome out = run([](framework::App& app) {
    std::thread([&app] {
      app.quit(7);
      app.quit(0);
    }).join();
  });
  EXPECT_EQ(out.code, 7);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_at_step, 2u);
  EXPECT_EQ(out.windows_after, 0u);
}

TEST_F(AppQuit, ByTheLastWindowClosing) {
  const Outcome out = run([](framework::App& app) {
    app.window("toolbar")->close();
    app.window("main")->close();
  });
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_at_step, 0u);  // each window's close request had its say
  EXPECT_EQ(out.refusal, "the program is quitting");
}

TEST_F(AppQuit, BySignalsThatArriveBeforeTheLoopRuns) {
  framework::QuitSignals::install();
  framework::QuitSignals::listen(*app_);
  // Heard once the loop reads the pipe; neither ends the process itself.
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGHUP), 0);
  const Outcome out = run([](framework::App&) {});
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_at_step, 2u);
  EXPECT_EQ(out.windows_after, 0u);
}

// A dialog that is open when the quit comes is closed first; its answer is
// a cancel.
TEST_F(AppQuit, ClosesAnOpenDialogFirst) {
  int answer = -1;
  const Outcome out = run([&](framework::App& app) {
    auto* box = new QMessageBox(QMessageBox::Warning, "Velbrook", "Saved.", QMessageBox::Ok, app.window("main"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, [&](int result) { answer = result; });
    box->open();
    app.quit(6);
  });
  EXPECT_EQ(answer, QDialog::Rejected);
  EXPECT_EQ(out.code, 6);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_at_step, 2u);
  EXPECT_EQ(out.windows_after, 0u);
}

// A quit heard inside a dialog's own event loop (a file dialog asking
// "replace?") waits until that loop has returned: the windows, and the
// dialogs that belong to them, are not destroyed under it.
TEST_F(AppQuit, FromInsideADialogsOwnEventLoop) {
  bool outer_there_after_inner = false;
  int outer_answer = -1;
  const Outcome out = run([&](framework::App& app) {
    auto* outer = new QDialog(app.window("main"));
    outer->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(outer, &QDialog::finished, [&](int result) { outer_answer = result; });
    outer->open();
    QPointer<QDialog> watched(outer);
    auto* inner =
        new QMessageBox(QMessageBox::Question, "Velbrook", "Replace it?", QMessageBox::Yes | QMessageBox::No, outer);
    QTimer::singleShot(0, [&app] { app.quit(0); });  // runs inside inner's loop
    inner->exec();
    outer_there_after_inner = !watched.isNull();
  });
  EXPECT_TRUE(outer_there_after_inner);
  EXPECT_EQ(outer_answer, QDialog::Rejected);
  EXPECT_EQ(out.code, 0);
  EXPECT_EQ(out.steps, 1);
  EXPECT_EQ(out.windows_after, 0u);
}

// Work held open when the quit comes (a credential write under way) is
// finished first, with the event loop running: the quit's steps see it done.
// Work that never finishes holds the quit for the wait's length only.
class AppQuitHeld : public AppQuit {
 protected:
  struct Held {
    Outcome out;
    bool done_at_step = false;
    std::chrono::steady_clock::duration took{};
  };
  Held quit_while_held(std::optional<std::chrono::milliseconds> finishes_after) {
    Held held;
    bool done = false;
    app_->hold_quit_while([&] { return done ? std::vector<std::string>{} : std::vector<std::string>{"storing x"}; });
    app_->on_quit([&] { held.done_at_step = done; });
    QTimer finisher;
    finisher.setSingleShot(true);
    QObject::connect(&finisher, &QTimer::timeout, [&] { done = true; });
    const auto started = std::chrono::steady_clock::now();
    held.out = run([&](framework::App& app) {
      if (finishes_after) finisher.start(*finishes_after);
      app.quit(2);
    });
    held.took = std::chrono::steady_clock::now() - started;
    return held;
  }
};

TEST_F(AppQuitHeld, WaitsForWorkThatFinishes) {
  // Later than a second: a token refresh whose answer is slow.
  const Held held = quit_while_held(std::chrono::milliseconds(1500));
  EXPECT_TRUE(held.done_at_step);
  EXPECT_EQ(held.out.code, 2);
  EXPECT_EQ(held.out.steps, 1);
  EXPECT_EQ(held.out.windows_after, 0u);
}

TEST_F(AppQuitHeld, GoesOnAfterItsWaitWithoutWorkThatNeverFinishes) {
  const Held held = quit_while_held(std::nullopt);
  EXPECT_FALSE(held.done_at_step);
  EXPECT_GE(held.took, framework::App::kQuitWorkWait);
  EXPECT_EQ(held.out.code, 2);
  EXPECT_EQ(held.out.steps, 1);
  EXPECT_EQ(held.out.windows_after, 0u);
}

// The credential write that follows a slow answer is new work: it gets a
// whole wait of its own, although the answer used most of the first one.
TEST_F(AppQuit, GivesWorkThatFollowsOtherWorkAWaitOfItsOwn) {
  using namespace std::chrono_literals;
  const auto started = std::chrono::steady_clock::now();
  const auto since = [&] { return std::chrono::steady_clock::now() - started; };
  bool stored_at_step = false;
  app_->hold_quit_while([&]() -> std::vector<std::string> {
    if (since() < 1800ms) return {"the new x"};
    if (since() < 2600ms) return {"storing x"};
    return {};
  });
  app_->on_quit([&] { stored_at_step = since() >= 2600ms; });
  const Outcome out = run([](framework::App& app) { app.quit(3); });
  EXPECT_TRUE(stored_at_step);
  EXPECT_EQ(out.code, 3);
  EXPECT_EQ(out.steps, 1);
}

TEST_F(AppQuit, BeforeAnyWindowEndsALoopThatHasNotStarted) {
  int steps = 0;
  app_->on_quit([&] { ++steps; });
  app_->quit(4);
  EXPECT_TRUE(app_->quitting());
  EXPECT_EQ(app_->exit_code(), 4);
  EXPECT_EQ(QApplication::exec(), 4);
  EXPECT_EQ(steps, 1);
}

}  // namespace
