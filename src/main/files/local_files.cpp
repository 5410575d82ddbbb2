#include "files/local_files.hpp"

#include "platform/system_files.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace velbrook::host {

std::filesystem::path utf8_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

bool file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(utf8_path(path), error) && !error;
}

std::string system_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

std::string system_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

Result<std::string> read_whole_file(const std::string& path) {
  const auto native = utf8_path(path);
  std::error_code error;
  if (std::filesystem::is_directory(native, error)) return fail(system_error_text(EISDIR));
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_for_reading(native), &std::fclose);
  if (!file) return fail(system_error_text(errno ? errno : EIO));
  std::string bytes;
  char buffer[64 * 1024];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return fail(system_error_text(errno ? errno : EIO));
  return bytes;
}

}  // namespace velbrook::host
