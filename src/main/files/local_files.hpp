#pragma once
// Local files named by UTF-8 paths as the pages send them.
#include "core/result.hpp"

#include <filesystem>
#include <string>

namespace velbrook::host {

// The path of a UTF-8 text, on every platform.
std::filesystem::path utf8_path(const std::string& path);
// True when the file's metadata can be read, links followed; a path that
// cannot be examined counts as missing.
bool file_exists(const std::string& path);
// The whole file, or the system's error text.
Result<std::string> read_whole_file(const std::string& path);
// A system error as "<message> (os error <number>)".
std::string system_error_text(int error_number);
std::string system_error_text(const std::error_code& error);

}  // namespace velbrook::host
