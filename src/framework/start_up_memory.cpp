#include "framework/start_up_memory.hpp"

#include "framework/web_window.hpp"

#include <QTimer>

#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velbrook::framework {

namespace {
// Long enough for the page's own start-up work after its load event.
constexpr std::chrono::milliseconds kAfterLoad{1000};
}  // namespace

void release_start_up_memory_after_load(WebWindow& window) {
#if defined(__GLIBC__)
  QObject::connect(
      &window, &WebWindow::page_load_finished, &window, [] { QTimer::singleShot(kAfterLoad, [] { malloc_trim(0); }); },
      Qt::SingleShotConnection);
#else
  (void)window;
#endif
}

}  // namespace velbrook::framework
