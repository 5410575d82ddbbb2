#pragma once
// Files and sockets as the system hands them out.
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace velbrook::platform {

// Opens the file for reading bytes; null with errno set when it cannot.
// The path may hold any character the file system allows.
std::FILE* open_for_reading(const std::filesystem::path& path);

// Keeps a socket (its native handle) from being inherited by the programs
// started later.
void keep_from_child_processes(std::uintptr_t native_socket);

}  // namespace velbrook::platform
