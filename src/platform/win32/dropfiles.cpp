/*
 * Builds the CF_HDROP block in one zero-filled string: the header first, then each path's UTF-16
 * units, so the zeros left between and after the paths are their terminators.
 */
#include "platform/win32/dropfiles.hpp"

#include <windows.h>
#include <shlobj.h>

#include <cstring>

namespace velbrook::platform::win32 {

std::string dropfiles_block(const std::vector<std::u16string>& paths) {
  static_assert(sizeof(DROPFILES) == 20);
  size_t units = 1;  // the list's terminating zero unit
  for (const auto& p : paths) units += p.size() + 1;
  // Paths "a" and "bc" give 1 + 2 + 3 = 6 units, so the block is 20 + 12 = 32 bytes.
  std::string block(sizeof(DROPFILES) + units * 2, '\0');
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(block.data(), &header, sizeof header);
  char* at = block.data() + sizeof header;
  for (const auto& p : paths) {
    std::memcpy(at, p.data(), p.size() * 2);
    at += (p.size() + 1) * 2;  // the zero unit is already there
  }
  return block;
}

}  // namespace velbrook::platform::win32
