#include "main/setup/after_main_page.hpp"

#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>

namespace velbrook::host {

namespace {
// A page that takes longer than this (or never loads) does not keep the
// later pieces from starting.
constexpr std::chrono::milliseconds kLatest{3000};
}  // namespace

void after_first_page_load(framework::WebWindow& window, std::function<void()> step) {
  auto pending = std::make_shared<std::function<void()>>(std::move(step));
  auto run_once = [pending] {
    if (*pending) std::exchange(*pending, nullptr)();
  };
  QObject::connect(
      &window, &framework::WebWindow::page_load_finished, &window,
      [&window, run_once] { QTimer::singleShot(0, &window, run_once); }, Qt::SingleShotConnection);
  QTimer::singleShot(kLatest, &window, run_once);
}

}  // namespace velbrook::host
