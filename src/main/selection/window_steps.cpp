#include "selection/window_steps.hpp"

#include "host_platform.hpp"
#include "selection/main_thread_wait.hpp"

#include "framework/web_window.hpp"

#include <cmath>

namespace velbrook::host {

using framework::WebWindow;

namespace {

constexpr char kWindowGone[] = "the window has been closed";

// Qt places windows in device-independent pixels; the commands speak physical ones.
QPoint to_logical(const QWidget& window, ScreenPoint p) {
  const qreal ratio = window.devicePixelRatioF();
  return QPoint(static_cast<int>(std::lround(p.x / ratio)), static_cast<int>(std::lround(p.y / ratio)));
}

// One request to the event-loop thread on a window that may have gone meanwhile.
template <class Step>
asio::awaitable<Result<void>> window_step(framework::App& app, QPointer<WebWindow> window, const std::string& prefix,
                                          Step step) {
  Result<void> outcome = co_await on_main_thread(app, [window, step]() -> Result<void> {
    if (!window) return fail(kWindowGone);
    return step(*window);
  });
  if (!outcome) co_return fail(prefix + outcome.error());
  co_return outcome;
}

}  // namespace

asio::awaitable<Result<void>> close_and_wait_for_destruction(framework::App& app, std::string label,
                                                             std::chrono::milliseconds bound) {
  const std::string timeout = "the old " + label + " window was not destroyed within " +
                              std::to_string(bound.count()) + " ms";
  co_return co_await wait_on_main_thread(app, bound, timeout, [&app, label](auto done) {
    WebWindow* old = app.window(label);
    if (!old) return done({});
    // Destroyed after ~WebWindow has freed the label.
    QObject::connect(old, &QObject::destroyed, [done] { done({}); });
    old->close();  // a refused close request is not reported; the wait then runs out
  });
}

asio::awaitable<Result<QPointer<WebWindow>>> build_and_show(framework::App& app, framework::WindowConfig config,
                                                            ScreenPoint point, const WindowStepTexts& texts) {
  Result<WebWindow*> built = co_await on_main_thread(app, [&app, config] { return app.create_window(config); });
  if (!built) co_return fail(texts.build + built.error());
  const QPointer<WebWindow> window = built.value();

  if (auto shadow = co_await window_step(app, window, texts.shadow,
                                         [](WebWindow& w) -> Result<void> {
                                           if (!w.set_shadow(true)) return fail("the shadow is not supported");
                                           return {};
                                         });
      !shadow)
    co_return fail(shadow.error());
  if (auto moved = co_await window_step(app, window, texts.position,
                                        [point](WebWindow& w) -> Result<void> {
                                          w.move(to_logical(w, point));
                                          return {};
                                        });
      !moved)
    co_return fail(moved.error());
  if (auto shown = co_await window_step(app, window, texts.show,
                                        [](WebWindow& w) -> Result<void> {
                                          w.show();
                                          return {};
                                        });
      !shown)
    co_return fail(shown.error());
  co_return window;
}

asio::awaitable<QPointer<WebWindow>> bring_forward(framework::App& app, std::string label, std::string title) {
  co_return co_await on_main_thread(app, [&app, label, title]() -> QPointer<WebWindow> {
    WebWindow* window = app.window(label);
    if (!window || window->closing()) return nullptr;
    window->setWindowTitle(QString::fromStdString(title));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
  });
}

asio::awaitable<Result<void>> eval_when_loaded(framework::App& app, QPointer<WebWindow> window, std::string script,
                                               std::chrono::milliseconds bound) {
  const std::string timeout = "the page did not finish loading within " + std::to_string(bound.count()) + " ms";
  co_return co_await wait_on_main_thread(app, bound, timeout, [window, script](auto done) {
    if (!window) return done(fail(kWindowGone));
    const QString source = QString::fromStdString(script);
    if (window->page_loaded()) {
      window->eval(source);
      return done({});
    }
    // A page that loads after the bound still receives its data.
    QObject::connect(
        window.data(), &WebWindow::page_load_finished, window.data(),
        [window, source, done] {
          window->eval(source);
          done({});
        },
        Qt::SingleShotConnection);
  });
}

}  // namespace velbrook::host
