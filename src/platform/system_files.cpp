#include "platform/system_files.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace velbrook::platform {

std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

void keep_from_child_processes(std::uintptr_t native_socket) {
#ifdef _WIN32
  SetHandleInformation(reinterpret_cast<HANDLE>(native_socket), HANDLE_FLAG_INHERIT, 0);
#else
  const int fd = static_cast<int>(native_socket);
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
#endif
}

}  // namespace velbrook::platform
