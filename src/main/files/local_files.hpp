#pragma once
// Local files named by UTF-8 paths as the pages send them.
#include "core/result.hpp"
#include "platform/system_files.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace velbrook::host {

// The path of a UTF-8 text, on every platform.
std::filesystem::path utf8_path(const std::string& path);
// True when the file's metadata can be read, links followed; a path that
// cannot be examined counts as missing.
bool file_exists(const std::string& path);
// The most the host reads of one file the user picked, with its text for
// the user ("100 MiB").
struct ReadLimit {
  std::uint64_t bytes;
  const char* shown;
};
inline constexpr ReadLimit kImageFileLimit{100ull * 1024 * 1024, "100 MiB"};

// What read_local_file refused, as the user is told it.
struct LocalRead {
  Result<std::string> bytes;
  // True when the caller's head check refused the first bytes; the error
  // text is then the caller's to choose.
  bool content_refused = false;
};

// The whole file when it is a regular file (links followed) of at most
// `limit`, else "Not a regular file", "File is too large: <path> (limit
// <shown>)" or the system's error text. With a `head_check`, the first
// `head_size` bytes are judged before the rest is read.
LocalRead read_local_file(const std::string& path, const ReadLimit& limit, std::size_t head_size = 0,
                          const platform::HeadCheck& head_check = {});
// A system error as "<message> (os error <number>)".
std::string system_error_text(int error_number);
std::string system_error_text(const std::error_code& error);

}  // namespace velbrook::host
