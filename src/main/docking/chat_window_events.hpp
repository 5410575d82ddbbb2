#pragma once
// The window manager's news for the main page: the front window changed
// (with the chat window that came to the front, recognised on the watch's
// thread as it happened, and remembered when the page hears of it), an
// attached chat window moved, resized or closed. Gathered on the
// platform's watch thread and handed to the page on the event-loop thread
// as one host event per frame at most. The news of a move carry the moved
// window's rectangle as it is when they go, which spares the page a
// question per frame while the user drags it. A destroyed window is marked gone in
// KnownWindows at once, before the page hears of it.
#include "main/docking/window_change_batch.hpp"
#include "main/recognition/remembered_windows.hpp"

#include "framework/app.hpp"
#include "platform/platform.hpp"

#include <QObject>

#include <chrono>
#include <memory>
#include <mutex>

namespace velbrook::host {

inline constexpr const char* kWindowsChangedEvent = "chat-window://changed";

class ChatWindowEvents : public RememberedWindowsWatch {
 public:
  // Starts the platform's watch; without one, the pages' own slow look is all there is.
  ChatWindowEvents(framework::App& app, platform::Platform& platform, KnownWindows& known);
  ~ChatWindowEvents() override;

  bool active() const { return watch_ != nullptr; }
  void watch(std::uint64_t hwnd) override;
  void unwatch(std::uint64_t hwnd) override;
  // Ends the watch; nothing is delivered afterwards. Main thread.
  void stop();

 private:
  void changed(const platform::WindowChange& change);  // the watch's thread
  FrontWindow recognise_front(platform::WindowHandle window);
  void deliver();  // the event-loop thread

  framework::App& app_;
  platform::WindowSystem& windows_;
  KnownWindows& known_;
  std::mutex mutex_;
  WindowChangeBatch batch_;                              // under mutex_
  bool stopped_ = false;                                 // under mutex_
  std::chrono::steady_clock::time_point last_delivery_;  // under mutex_
  // The context of every queued and timed delivery: they die with it.
  // Destroyed on the event-loop thread, as the owner is.
  QObject guard_;
  std::unique_ptr<platform::WindowWatch> watch_;
};

// Starts the watch of the windows handed to the pages, after the platform is
// made; it ends with the first step of the quit. Main thread.
void install_chat_window_events(framework::App& app);

}  // namespace velbrook::host
