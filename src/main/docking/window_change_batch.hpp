#pragma once
// The window manager's news gathered between two deliveries to the page:
// however many events arrive while the user drags a window, the page hears
// of them once, as one payload.
#include "main/recognition/window_recognition.hpp"

#include "platform/window_watch.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace velbrook::host {

// What came to the front with a FrontChanged, as the watch recognised it.
struct FrontWindow {
  std::optional<WindowInfo> chat;  // a chat window
  bool ours = false;               // else: one of the host's own windows
};

class WindowChangeBatch {
 public:
  // Adds a change (with `front`, what a FrontChanged brought to the front);
  // true when the batch was empty before (the caller then schedules its
  // delivery).
  bool add(const platform::WindowChange& change, const FrontWindow& front = {});
  // The payload {front_changed, front_window, moved, gone} and an empty
  // batch. front_window is the last chat window that came to the front,
  // unless another program's window came after it (the host's own windows
  // do not count: the user's click into the main window comes right after
  // the switch it is meant for); null when none. Handles in the order they
  // first changed; a window gone is not also moved.
  nlohmann::ordered_json take();

 private:
  bool empty() const { return !front_changed_ && moved_.empty() && gone_.empty(); }
  bool front_changed_ = false;
  std::optional<WindowInfo> front_window_;
  std::vector<std::uint64_t> moved_;
  std::vector<std::uint64_t> gone_;
};

}  // namespace velbrook::host
