#pragma once
// A picture too big to cross to the page as it is, made small on the host:
// the page would otherwise stall on a data URL of many megabytes.
#include "core/result.hpp"

#include <cstddef>
#include <string>

namespace velbrook::host {

// Files up to this size are shown as they are.
inline constexpr std::size_t kPreviewAsIsBytes = 2 * 1024 * 1024;
// The longest side of a scaled preview, in pixels.
inline constexpr int kPreviewSide = 1024;

// The picture decoded (holding the file's bytes and the decoded image, never
// more) and scaled to fit kPreviewSide, as PNG bytes; or the decoder's error.
Result<std::string> scaled_preview_png(const std::string& bytes);

}  // namespace velbrook::host
