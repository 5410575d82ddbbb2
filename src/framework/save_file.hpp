#pragma once
// Replacing a file's content whole.
#include "core/result.hpp"

#include <filesystem>
#include <string_view>

namespace velbrook::framework {

// Writes `bytes` to a temporary file beside `path`, syncs it, checks its size
// and renames it over `path` only once every byte is on disk: a failed write
// leaves the old file as it was, and no half-written one. The error is the
// system's cause ("No space left on device"), refused as DiskFull when the
// disk had no room; the log names its errno.
Result<void> save_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velbrook::framework
