#pragma once
// The window manager's news for the main page: the front window changed,
// an attached chat window moved, resized or closed. Gathered on the
// platform's watch thread and handed to the page on the event-loop thread
// as one host event per frame at most. A destroyed window is marked gone in
// KnownWindows at once, before the page hears of it.
#include "docking/window_change_batch.hpp"
#include "recognition/window_identity.hpp"

#include "framework/app.hpp"
#include "platform/platform.hpp"

#include <chrono>
#include <memory>
#include <mutex>

namespace velbrook::host {

inline constexpr const char* kWindowsChangedEvent = "chat-window://changed";

class ChatWindowEvents {
 public:
  // Starts the platform's watch; without one, the pages' own slow look is all there is.
  ChatWindowEvents(framework::App& app, platform::Platform& platform, KnownWindows& known);
  ~ChatWindowEvents();

  bool active() const { return watch_ != nullptr; }
  void watch(std::uint64_t hwnd);
  void unwatch(std::uint64_t hwnd);
  // Ends the watch; nothing is delivered afterwards. Main thread.
  void stop();

 private:
  void changed(const platform::WindowChange& change);  // the watch's thread
  void deliver();                                      // the event-loop thread

  framework::App& app_;
  KnownWindows& known_;
  std::mutex mutex_;
  WindowChangeBatch batch_;                              // under mutex_
  bool stopped_ = false;                                 // under mutex_
  std::chrono::steady_clock::time_point last_delivery_;  // under mutex_
  std::unique_ptr<platform::WindowWatch> watch_;
};

}  // namespace velbrook::host
