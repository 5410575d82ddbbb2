#pragma once
// The last step of every delivery: bring the chat window to the front and
// press Ctrl+V (and Return, to send). Blocking: the short pauses and the
// waits for the window manager and the chat program hold the calling worker
// thread.
#include "core/result.hpp"
#include "platform/platform.hpp"
#include "main/recognition/window_identity.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace velbrook::host {

// Blocks the calling thread for the given time.
using BlockingPause = std::function<void(std::chrono::milliseconds)>;

// Targets whose paste was not seen fetched: each is logged the first time.
// Window ids are reused, so a later window may miss its line; it is a log
// line, nothing else depends on it.
class UnfetchedPastes {
 public:
  explicit UnfetchedPastes(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  void report(std::uint64_t hwnd);

 private:
  std::function<void(const std::string&)> log_;
  std::mutex mutex_;
  std::set<std::uint64_t> logged_;
};

struct KeyEnv {
  platform::Platform& platform;
  const BlockingPause& pause;
  UnfetchedPastes& unfetched;
  const KnownWindows& known;
};

// The error of a send whose paste the chat window did not take within the
// bound while the host still owned the clipboard (Refusal::NotTaken): no
// Return was pressed.
extern const char* const kTextNotTaken;

// Each key operation checks the target's identity (KnownWindows) before it
// asks for the focus, before the first key and before Return: a window that
// is gone, or whose handle now names another process's window, gets nothing,
// and the operation fails with kChatWindowClosed.
// Focus, Ctrl+V, the fetch, 100 ms, Return; no Return after a paste that was
// not taken (kTextNotTaken).
Result<void> paste_and_send(const KeyEnv& env, std::uint64_t hwnd);
// Focus, Ctrl+V, the fetch.
Result<void> paste_into_window(const KeyEnv& env, std::uint64_t hwnd);

// The debug form of a key error: its kind, then its message in double quotes
// within parentheses.
std::string describe(const platform::KeyError& error);

}  // namespace velbrook::host
