#include "docking/chat_window_events.hpp"

#include "host_state.hpp"
#include "main_window_label.hpp"

#include <QTimer>

#include <chrono>

namespace velbrook::host {

namespace {
// One display frame: the page hears at most once in this time.
constexpr std::chrono::milliseconds kFrame{16};
}  // namespace

ChatWindowEvents::ChatWindowEvents(framework::App& app, platform::Platform& platform, KnownWindows& known)
    : app_(app), known_(known) {
  watch_ = platform.watch_windows([this](const platform::WindowChange& change) { changed(change); });
}

ChatWindowEvents::~ChatWindowEvents() { stop(); }

void ChatWindowEvents::watch(std::uint64_t hwnd) {
  if (watch_) watch_->watch(hwnd);
}

void ChatWindowEvents::unwatch(std::uint64_t hwnd) {
  if (watch_) watch_->unwatch(hwnd);
}

void ChatWindowEvents::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  watch_.reset();  // joins the watch's thread
}

void ChatWindowEvents::changed(const platform::WindowChange& change) {
  if (change.kind == platform::WindowChange::Kind::Gone) known_.mark_gone(change.window);
  std::lock_guard lock(mutex_);
  if (stopped_ || !batch_.add(change)) return;
  // The first change after a quiet frame goes at once; later ones wait for
  // the end of the frame of the last delivery and go with it.
  const auto since =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_delivery_);
  const std::chrono::milliseconds wait = since < kFrame ? kFrame - since : std::chrono::milliseconds(0);
  app_.post_to_main([this, wait] { QTimer::singleShot(wait, [this] { deliver(); }); });
}

void ChatWindowEvents::deliver() {
  nlohmann::ordered_json payload;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    payload = batch_.take();
    last_delivery_ = std::chrono::steady_clock::now();
  }
  app_.emit_to(kMainWindowLabel, kWindowsChangedEvent, payload);
}

void install_chat_window_events(framework::App& app) {
  auto events = std::make_shared<ChatWindowEvents>(app, host_platform(app), known_windows());
  app.manage<RememberedWindowsWatch>(events);
  // The watch's thread posts to the windows: it ends before they go.
  app.on_quit([events] { events->stop(); });
}

}  // namespace velbrook::host
