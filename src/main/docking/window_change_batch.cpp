/*
 * Gathers window-manager changes between deliveries: add records each change and says whether the
 * batch was empty, and take builds the payload and clears the batch.
 */
#include "main/docking/window_change_batch.hpp"

#include <algorithm>

namespace velbrook::host {

namespace {
void add_once(std::vector<std::uint64_t>& list, std::uint64_t hwnd) {
  if (std::find(list.begin(), list.end(), hwnd) == list.end()) list.push_back(hwnd);
}
}  // namespace

bool WindowChangeBatch::add(const platform::WindowChange& change, const FrontWindow& front) {
  const bool was_empty = empty();
  using Kind = platform::WindowChange::Kind;
  switch (change.kind) {
    case Kind::FrontChanged:
      front_changed_ = true;
      // A chat window at the front replaces the remembered one, another program's window clears
      // it, and one of the host's own windows leaves it as it was.
      if (front.chat || !front.ours) front_window_ = front.chat;
      break;
    case Kind::Moved: add_once(moved_, change.window); break;
    case Kind::Gone: add_once(gone_, change.window); break;
  }
  return was_empty;
}

nlohmann::ordered_json WindowChangeBatch::take() {
  // A handle in gone is dropped from moved: moved [7, 9] with gone [9] gives moved [7].
  std::erase_if(moved_,
                [this](std::uint64_t hwnd) { return std::find(gone_.begin(), gone_.end(), hwnd) != gone_.end(); });
  nlohmann::ordered_json payload = {{"front_changed", front_changed_},
                                    {"front_window", front_window_ ? to_json(*front_window_) : nullptr},
                                    {"moved", moved_},
                                    {"gone", gone_}};
  front_changed_ = false;
  front_window_.reset();
  moved_.clear();
  gone_.clear();
  return payload;
}

}  // namespace velbrook::host
