/*
 * Serves a position step from the process-wide store of told rectangles, but only when the step's
 * numbers still describe the stored one.
 */
#include "main/docking/told_rects.hpp"

namespace velbrook::host {

std::optional<WindowRect> ToldRects::matching(std::uint64_t hwnd, std::int32_t right, std::int32_t top,
                                              std::int32_t height) const {
  const auto found = rects_.find(hwnd);
  if (found == rects_.end()) return std::nullopt;
  const WindowRect& rect = found->second;
  // The height is taken in 64 bits, so bottom minus top cannot overflow.
  if (rect.right != right || rect.top != top || std::int64_t{rect.bottom} - rect.top != height) return std::nullopt;
  return rect;
}

ToldRects& told_rects() {
  static ToldRects rects;
  return rects;
}

}  // namespace velbrook::host
