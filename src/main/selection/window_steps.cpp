/*
 * Implements the awaited steps of the selection commands, each one a request run on the event-loop
 * thread while the calling task waits. Windows are held as QPointer across awaits, so each step
 * first checks that its window still exists and fails with a fixed text if it was closed.
 * build_and_show creates, shadows, positions and shows a window in that order, and prefixes each
 * failure with the caller's text. close_and_wait_for_destruction and eval_when_loaded wait for a
 * Qt signal, bounded in time.
 */
#include "main/selection/window_steps.hpp"

#include "framework/main_thread.hpp"
#include "framework/web_window.hpp"

#include <cmath>

namespace velbrook::host {

using framework::WebWindow;

namespace {

constexpr char kWindowGone[] = "the window has been closed";

// Qt places windows in device-independent pixels; the commands speak physical ones.
QPoint to_logical(const QWidget& window, ScreenPoint p) {
  const qreal ratio = window.devicePixelRatioF();
  // Example: at ratio 1.5, physical (301, 150) becomes logical (201, 100); lround rounds halves
  // away from zero.
  return QPoint(static_cast<int>(std::lround(p.x / ratio)), static_cast<int>(std::lround(p.y / ratio)));
}

// One request to the event-loop thread on a window that may have gone meanwhile.
template <class Step>
asio::awaitable<Result<void>> window_step(framework::App& app, QPointer<WebWindow> window, std::string prefix,
                                          Step step) {
  // The QPointer is captured by value, so the check runs on the event-loop thread, where the
  // window is destroyed.
  auto request = [window, step]() -> Result<void> {
    if (!window) return fail(kWindowGone);
    return step(*window);
  };
  Result<void> outcome = co_await framework::on_main_thread(app, std::move(request));
  // Only a failure gets the prefix; success passes through unchanged.
  if (!outcome) co_return fail(prefix + outcome.error());
  co_return outcome;
}

Result<void> switch_shadow_on(WebWindow& window) {
  if (!window.set_shadow(true)) return fail("the shadow is not supported");
  return {};
}

Result<void> show(WebWindow& window) {
  window.show();
  return {};
}

}  // namespace

asio::awaitable<Result<void>> close_and_wait_for_destruction(framework::App& app, std::string label,
                                                             std::chrono::milliseconds bound) {
  // For example "the old toolbar window was not destroyed within 3000 ms".
  std::string timeout =
      "the old " + label + " window was not destroyed within " + std::to_string(bound.count()) + " ms";
  auto arm = [&app, label](auto done) {
    WebWindow* old = app.window(label);
    // No window under the label counts as already destroyed.
    if (!old) return done({});
    // Destroyed comes after ~WebWindow has freed the label.
    QObject::connect(old, &QObject::destroyed, [done] { done({}); });
    old->close();  // a refused close is not reported; the wait then runs out
  };
  Result<void> gone = co_await framework::wait_on_main_thread(app, bound, std::move(timeout), std::move(arm));
  co_return gone;
}

asio::awaitable<Result<QPointer<WebWindow>>> build_and_show(framework::App& app, framework::WindowConfig config,
                                                            ScreenPoint point, const WindowStepTexts& texts) {
  // The config is copied into the request, so the request owns it while it waits for the
  // event-loop thread.
  auto build = [&app, config] { return app.create_window(config); };
  Result<WebWindow*> built = co_await framework::on_main_thread(app, std::move(build));
  if (!built) co_return fail(texts.build + built.error());
  // From here on a QPointer, which turns null if the window is destroyed between steps.
  const QPointer<WebWindow> window = built.value();

  Result<void> shadow = co_await window_step(app, window, texts.shadow, switch_shadow_on);
  if (!shadow) co_return fail(shadow.error());
  // Positioned before it is shown, so the window never appears at its default place.
  auto move = [point](WebWindow& w) -> Result<void> {
    w.move(to_logical(w, point));
    return {};
  };
  Result<void> moved = co_await window_step(app, window, texts.position, std::move(move));
  if (!moved) co_return fail(moved.error());
  Result<void> shown = co_await window_step(app, window, texts.show, show);
  if (!shown) co_return fail(shown.error());
  co_return window;
}

asio::awaitable<QPointer<WebWindow>> bring_forward(framework::App& app, std::string label, std::string title) {
  auto request = [&app, label, title]() -> QPointer<WebWindow> {
    WebWindow* window = app.window(label);
    // A window that is already closing counts as absent, so the caller waits for its destruction
    // and builds a new one.
    if (!window || window->closing()) return nullptr;
    window->setWindowTitle(QString::fromStdString(title));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
  };
  QPointer<WebWindow> window = co_await framework::on_main_thread(app, std::move(request));
  co_return window;
}

asio::awaitable<Result<void>> eval_when_loaded(framework::App& app, QPointer<WebWindow> window, std::string script,
                                               std::chrono::milliseconds bound) {
  std::string timeout = "the page did not finish loading within " + std::to_string(bound.count()) + " ms";
  // The script is converted to a QString once, before the wait.
  auto arm = [window, source = QString::fromStdString(script)](auto done) {
    if (!window) return done(fail(kWindowGone));
    // A page that has already loaded gets the script at once.
    if (window->page_loaded()) {
      window->eval(source);
      return done({});
    }
    // A page that loads after the bound still receives its data.
    QObject::connect(
        window.data(), &WebWindow::page_load_finished, window.data(),
        [window, source, done] {
          // The connection is single-shot, so this runs at most once and a later reload does not
          // receive the script again.
          window->eval(source);
          done({});
        },
        Qt::SingleShotConnection);
  };
  Result<void> sent = co_await framework::wait_on_main_thread(app, bound, std::move(timeout), std::move(arm));
  co_return sent;
}

}  // namespace velbrook::host
