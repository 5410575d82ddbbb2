#pragma once
// A window handle is trusted only together with its process: X window ids
// are reused by the next client that connects, so a handle alone may name
// another program's window after the chat window closed. The identity (the
// process id and image) is recorded when a window is handed to the pages
// and checked before a delivery's paste and again before its Return. It
// cannot tell two windows of one process apart, and a handle that was never
// recorded passes whenever its identity can be read.
#include "core/result.hpp"
#include "platform/window_system.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velbrook::host {

struct WindowIdentity {
  std::uint64_t hwnd = 0;
  std::uint64_t pid = 0;
  std::u16string image;  // the process image's full path

  bool operator==(const WindowIdentity&) const = default;
};

// The error of a delivery into a window that is gone or no longer the one
// that was attached (Refusal::WindowGone).
extern const char* const kChatWindowClosed;

// None when the window is gone, or its process or image cannot be read.
std::optional<WindowIdentity> read_identity(platform::WindowSystem& windows, std::uint64_t hwnd);

// The identities of the windows handed to the pages, by handle; any thread.
// It keeps the most recent few: the pages hold one attached window at a time.
class KnownWindows {
 public:
  static constexpr std::size_t kCapacity = 16;

  // Records `identity` under its handle (replacing an older one) and answers
  // the handle that was dropped to make room, if any.
  std::optional<std::uint64_t> record(const WindowIdentity& identity);
  // The window was destroyed: its handle names nothing we attached any more.
  void mark_gone(std::uint64_t hwnd);
  // The recorded handles whose windows are not known to be gone.
  std::vector<std::uint64_t> live() const;
  // Empty when keys may go into `hwnd`: it is the recorded window, or, never
  // recorded, a window whose identity can be read. Else kChatWindowClosed
  // as Refusal::WindowGone.
  Result<void> check(platform::WindowSystem& windows, std::uint64_t hwnd) const;

 private:
  struct Entry {
    std::optional<WindowIdentity> identity;  // none: destroyed
    std::uint64_t order = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t next_order_ = 0;
};

}  // namespace velbrook::host
