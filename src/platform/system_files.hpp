#pragma once
// Files and sockets as the system hands them out.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace velbrook::platform {

// Why a bounded read gave no bytes.
enum class ReadRefusal {
  None,        // read: `bytes` holds the whole file
  NotRegular,  // a device, a pipe, a socket (links are followed first)
  TooLarge,    // larger than the limit, by its size or by what was read
  Content,     // the first bytes were refused by the caller's check
  System,      // the system refused: `error_number` says why (a folder is EISDIR)
};

struct BoundedRead {
  std::string bytes;
  ReadRefusal refusal = ReadRefusal::None;
  int error_number = 0;
};

// Judges the first bytes of a file (up to the head size, fewer for a
// shorter file) before the rest is read.
using HeadCheck = std::function<bool(std::string_view head)>;

// Reads a regular file of at most `limit` bytes; the path may hold any
// character the file system allows. The file is opened without
// waiting (a pipe's open would wait for a writer), its kind and size are
// taken from the open descriptor, and at most limit + 1 bytes are read, so a
// file that grows or is replaced after the check is refused too. With a
// `head_check`, the first `head_size` bytes are judged before the rest is read.
BoundedRead read_regular_file(const std::filesystem::path& path, std::uint64_t limit, std::size_t head_size = 0,
                              const HeadCheck& head_check = {});

// Brings a file that was just written to the disk and checks that it holds
// `expected_size` bytes: 0 when it does, else the system's error number (EIO
// for a file of another size). A file system that cannot sync (EINVAL) counts
// as synced.
int sync_written_file(int descriptor, std::uint64_t expected_size);

// Creates the file `path` (which must not exist yet) holding `bytes`, synced
// to the disk and checked by its size: 0 when it is there whole, else the
// system's error number, and no file is left. The path may hold any bytes
// the file system allows.
int write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Keeps a socket (its native handle) from being inherited by the programs
// started later.
void keep_from_child_processes(std::uintptr_t native_socket);

}  // namespace velbrook::platform
