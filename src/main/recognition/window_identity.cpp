/*
 * Reads a window's identity (handle, process id, image path) and keeps a bounded, mutex-guarded
 * map of recorded identities. record evicts the entry with the lowest insertion order once the map
 * exceeds kCapacity. mark_gone keeps the handle but clears its identity, so live skips it and
 * check refuses it. check compares a fresh read against the recorded value.
 */
#include "main/recognition/window_identity.hpp"

#include <algorithm>

namespace velbrook::host {

const char* const kChatWindowClosed = "The chat window was closed. Bring the chat window to the front and try again.";

std::optional<WindowIdentity> read_identity(platform::WindowSystem& windows, std::uint64_t hwnd) {
  const auto pid = windows.process_id(hwnd);
  if (!pid) return std::nullopt;
  const platform::ProcessImage image = windows.process_image(hwnd);
  if (image.status != platform::ProcessImage::Outcome::Ok || image.path.empty()) return std::nullopt;
  // The process may have gone, and another taken the window id, between the two reads.
  if (windows.process_id(hwnd) != pid) return std::nullopt;
  return WindowIdentity{hwnd, *pid, image.path};
}

std::optional<std::uint64_t> KnownWindows::record(const WindowIdentity& identity) {
  std::lock_guard lock(mutex_);
  // Recording a handle again overwrites its entry and gives it a fresh order, so it becomes the
  // newest; the map grows only for new handles.
  entries_[identity.hwnd] = Entry{identity, next_order_++};
  // Example: with 16 entries, a 17th new handle makes the size 17, so the entry with the smallest
  // order is erased and its handle returned.
  if (entries_.size() <= kCapacity) return std::nullopt;
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
  const std::uint64_t dropped = oldest->first;
  entries_.erase(oldest);
  return dropped;
}

void KnownWindows::mark_gone(std::uint64_t hwnd) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(hwnd);
  if (it != entries_.end()) it->second.identity.reset();
}

std::vector<std::uint64_t> KnownWindows::live() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> handles;
  for (const auto& [hwnd, entry] : entries_)
    if (entry.identity) handles.push_back(hwnd);
  return handles;
}

Result<void> KnownWindows::check(platform::WindowSystem& windows, std::uint64_t hwnd) const {
  // Outer optional: whether the handle was recorded at all; inner optional: its identity, empty
  // once marked gone.
  std::optional<std::optional<WindowIdentity>> recorded;
  {
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(hwnd); it != entries_.end()) recorded = it->second.identity;
  }
  // The platform read happens after the lock is released, so other threads' records are not held
  // up by it.
  const auto now = read_identity(windows, hwnd);
  if (!now) return fail(Refusal::WindowGone, kChatWindowClosed);
  if (recorded && *recorded != now) return fail(Refusal::WindowGone, kChatWindowClosed);
  return {};
}

}  // namespace velbrook::host
