#include "main/files/local_files.hpp"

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

LocalRead read_local_file(const std::string& path, const ReadLimit& limit, std::size_t head_size,
                          const platform::HeadCheck& head_check) {
  auto read = platform::read_regular_file(utf8_path(path), limit.bytes, head_size, head_check);
  switch (read.refusal) {
    case platform::ReadRefusal::None: return {std::move(read.bytes)};
    case platform::ReadRefusal::NotRegular: return {fail("Not a regular file")};
    case platform::ReadRefusal::TooLarge: return {fail("File is too large: " + path + " (limit " + limit.shown + ")")};
    case platform::ReadRefusal::Content: return {fail("File content refused"), true};
    case platform::ReadRefusal::System: break;
  }
  return {fail(system_error_text(read.error_number))};
}

}  // namespace velbrook::host
