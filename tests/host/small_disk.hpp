#pragma once
// A 64 KiB file system (tmpfs) mounted over a fresh folder, to show what a
// write does on a disk that runs full. Mounting needs root; a test without it
// says so and skips.
#include "test_files.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_files {

class SmallDisk {
 public:
  explicit SmallDisk(const std::string& name) : dir_(fresh_dir("small-disk", name)) {
    if (::geteuid() != 0)
      refusal_ = "the tests do not run as root";
    else if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0)
      refusal_ = std::string("mount refused: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    if (refusal_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty when the file system is mounted, else why it is not.
  const std::string& refusal() const { return refusal_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Writes a filler file until the file system takes no more bytes.
  void fill() const {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string page(4096, 'f');
    for (int i = 0; i < 64 && filler.write(page.data(), std::streamsize(page.size())); ++i) filler.flush();
  }

 private:
  std::filesystem::path dir_;
  std::string refusal_;
};

}  // namespace test_files
