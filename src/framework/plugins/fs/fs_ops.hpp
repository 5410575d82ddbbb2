#pragma once
// The file operations behind the file-system service, on paths that have
// passed the scope check. Each fails with "Failed to <what> <path>: <cause>";
// a write or a new folder that found no room is refused as DiskFull.
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

namespace velbrook::framework::fs_ops {

// The largest file that the service reads into one answer.
inline constexpr std::uintmax_t kMaxReadBytes = 256ull * 1024 * 1024;

struct WriteOptions {
  bool append = false;      // add to the end instead of replacing
  bool create = true;       // create a missing file
  bool create_new = false;  // fail when the file exists already
};

// A regular file's bytes (links followed), of at most `limit` bytes (never
// more than kMaxReadBytes); a device or a pipe is "Not a regular file".
Result<std::string> read_bytes(const std::filesystem::path& path, std::uint64_t limit = kMaxReadBytes);
// The file's bytes as UTF-8 text: a leading byte-order mark is dropped and
// invalid sequences become U+FFFD.
Result<std::string> read_text(const std::filesystem::path& path, std::uint64_t limit = kMaxReadBytes);
Result<void> write_bytes(const std::filesystem::path& path, const std::string& bytes, const WriteOptions& options);
bool exists(const std::filesystem::path& path);
// Creates an empty file, or empties an existing one.
Result<void> create(const std::filesystem::path& path);
// A file or an empty folder; with `recursive`, a folder with its contents.
Result<void> remove(const std::filesystem::path& path, bool recursive);
Result<void> make_dir(const std::filesystem::path& path, bool recursive);
// The size and kind of what the path leads to, without reading it:
// {size, is_file, is_directory}; fails for a missing path.
Result<nlohmann::json> stat(const std::filesystem::path& path);
// The folder's entries sorted by name: [{name, is_directory, is_file, is_symlink}].
Result<nlohmann::json> read_dir(const std::filesystem::path& path);

// Strict standard Base64 (with padding) to bytes; none for anything else.

}  // namespace velbrook::framework::fs_ops
