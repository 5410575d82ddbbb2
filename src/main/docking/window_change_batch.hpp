#pragma once
// The window manager's news gathered between two deliveries to the page:
// however many events arrive while the user drags a window, the page hears
// of them once, as one payload.
#include "platform/window_watch.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

namespace velbrook::host {

class WindowChangeBatch {
 public:
  // Adds a change; true when the batch was empty before (the caller then
  // schedules its delivery).
  bool add(const platform::WindowChange& change);
  // The payload {front_changed, moved, gone} (handles in the order they
  // first changed; a window gone is not also moved), and an empty batch.
  nlohmann::ordered_json take();

 private:
  bool empty() const { return !front_changed_ && moved_.empty() && gone_.empty(); }
  bool front_changed_ = false;
  std::vector<std::uint64_t> moved_;
  std::vector<std::uint64_t> gone_;
};

}  // namespace velbrook::host
