#include "main/docking/chat_window_events.hpp"

#include "main/docking/told_rects.hpp"

#include "main/host_state.hpp"
#include "main/main_window_label.hpp"
#include "main/recognition/browser_attach_settings.hpp"
#include "main/recognition/window_recognition.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace velbrook::host {

namespace {
// One display frame: the page hears at most once in this time.
constexpr std::chrono::milliseconds kFrame{16};

// [{hwnd, left, top, right, bottom}] of each moved window that still has a
// rectangle; a window without one is left out (the page then asks). Each is
// kept in `told` as what the page heard.
nlohmann::ordered_json rects_of(platform::WindowSystem& windows, const nlohmann::ordered_json& moved, ToldRects& told) {
  nlohmann::ordered_json rects = nlohmann::ordered_json::array();
  for (const auto& hwnd : moved) {
    const std::uint64_t handle = hwnd.get<std::uint64_t>();
    const auto rect = window_rect(windows, handle);
    if (!rect) {
      told.forget(handle);
      continue;
    }
    told.told(handle, rect.value());
    nlohmann::ordered_json entry = {{"hwnd", hwnd}};
    entry.update(to_json(rect.value()));
    rects.push_back(std::move(entry));
  }
  return rects;
}
}  // namespace

ChatWindowEvents::ChatWindowEvents(framework::App& app, platform::Platform& platform, KnownWindows& known)
    : app_(app), windows_(platform.windows()), known_(known) {
  watch_ = platform.watch_windows([this](const platform::WindowChange& change) { changed(change); });
  // The watch begins once the main page has loaded: the windows handed to
  // the page before then are followed from here on.
  for (std::uint64_t hwnd : known.live()) watch(hwnd);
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

FrontWindow ChatWindowEvents::recognise_front(platform::WindowHandle window) {
  if (window == 0) return {};
  auto found = recognise_front_window(windows_, window, include_browsers(app_));
  if (!found)
    return {std::nullopt,
            windows_.process_id(window) == static_cast<std::uint64_t>(QCoreApplication::applicationPid())};
  return {std::move(found.value()), false};
}

void ChatWindowEvents::changed(const platform::WindowChange& change) {
  using Kind = platform::WindowChange::Kind;
  if (change.kind == Kind::Gone) known_.mark_gone(change.window);
  const FrontWindow front = change.kind == Kind::FrontChanged ? recognise_front(change.window) : FrontWindow{};
  std::lock_guard lock(mutex_);
  if (stopped_ || !batch_.add(change, front)) return;
  // The first change after a quiet frame goes at once; later ones wait for
  // the end of the frame of the last delivery and go with it.
  const auto since =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_delivery_);
  const std::chrono::milliseconds wait = since < kFrame ? kFrame - since : std::chrono::milliseconds(0);
  // Both steps are bound to guard_: a call still queued or timed when this
  // object goes is dropped with it.
  QMetaObject::invokeMethod(
      &guard_, [this, wait] { QTimer::singleShot(wait, &guard_, [this] { deliver(); }); }, Qt::QueuedConnection);
}

void ChatWindowEvents::deliver() {
  nlohmann::ordered_json payload;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    payload = batch_.take();
    last_delivery_ = std::chrono::steady_clock::now();
  }
  // Handed to the page: remembered as get_active_im_window's answer is.
  if (const auto& front = payload["front_window"]; front.is_object())
    remember_window(windows_, known_, this, front["hwnd"].get<std::uint64_t>());
  for (const auto& hwnd : payload["gone"]) told_rects().forget(hwnd.get<std::uint64_t>());
  payload["rects"] = rects_of(windows_, payload["moved"], told_rects());
  app_.emit_to(kMainWindowLabel, kWindowsChangedEvent, payload);
}

void install_chat_window_events(framework::App& app) {
  auto events = std::make_shared<ChatWindowEvents>(app, host_platform(app), known_windows());
  app.manage<RememberedWindowsWatch>(events);
  // The watch's thread posts to the windows: it ends before they go.
  app.on_quit([events] { events->stop(); });
}

}  // namespace velbrook::host
