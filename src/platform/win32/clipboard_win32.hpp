#pragma once
// The Windows clipboard, opened without an owner window, one write at a time.
#include "platform/clipboard.hpp"

#include <windows.h>

#include <mutex>

namespace velbrook::platform::win32 {

class Win32Clipboard : public Clipboard {
 public:
  Win32Clipboard();  // registers the "PNG" format
  Result<void> write_text(const std::string& text) override;
  Result<void> write_files(const std::vector<std::string>& paths) override;
  Result<void> write_image(const std::string& encoded) override;
  // The system serves the data to the chat program: no fetch is seen, and a
  // paste keeps its fixed pause before Return.
  std::optional<std::uint64_t> fetch_count() override { return std::nullopt; }
  bool wait_for_fetch(std::uint64_t, std::chrono::milliseconds) override { return false; }
  bool still_owned() override { return false; }

 private:
  std::mutex lock_;
  UINT png_format_ = 0;
};

}  // namespace velbrook::platform::win32
