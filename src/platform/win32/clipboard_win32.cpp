/*
 * Writes text, file lists and images to the Windows clipboard. Each write prepares its data in
 * full first, then opens the clipboard with retries, empties it and hands over global blocks or a
 * bitmap. ClipboardCloser closes the clipboard on every path after a successful open. Writes
 * through one Win32Clipboard are serialised by lock_; the system owns each block it accepts, and
 * refused blocks are freed here.
 */
#include "platform/win32/clipboard_win32.hpp"

#include "platform/utf16.hpp"
#include "platform/win32/dropfiles.hpp"
#include "platform/win32/image_codec_win32.hpp"
#include "platform/win32/system_error.hpp"

#include <cstring>
#include <iostream>

namespace velbrook::platform::win32 {

namespace {
constexpr int kOpenAttempts = 11;
constexpr size_t kBmpHeadersBytes = 14 + 124;  // file header + BITMAPV5HEADER

bool open_clipboard() {
  // Another program may hold the clipboard open for a moment, so the open is retried, giving up
  // the time slice between attempts.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(0);
  }
  return false;
}

struct ClipboardCloser {
  ~ClipboardCloser() { CloseClipboard(); }
};

// A movable global block holding `bytes`; null on failure.
HGLOBAL global_copy(const void* bytes, size_t size) {
  // Clipboard data is handed over as a movable global block, which is filled through a short lock.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(at, bytes, size);
  GlobalUnlock(block);
  return block;
}

std::string code_error(const char* prefix) { return std::string(prefix) + system_error_text(GetLastError()); }

// Writes one global block under `format` into a freshly emptied clipboard.
Result<void> write_block(UINT format, const std::string& bytes, const char* prefix) {
  HGLOBAL block = global_copy(bytes.data(), bytes.size());
  if (!block) return fail(code_error(prefix));
  if (!open_clipboard()) {
    // The error text is taken before GlobalFree, so the free cannot change the last error it
    // reports; the same order holds at the other failure paths.
    const auto error = code_error(prefix);
    GlobalFree(block);
    return fail(error);
  }
  // Declared after the open check, so a failed open is never closed; it closes the clipboard once
  // the return value is built.
  ClipboardCloser closer;
  // On success the clipboard holds only this one format.
  if (!EmptyClipboard() || !SetClipboardData(format, block)) {
    const auto error = code_error(prefix);
    GlobalFree(block);
    return fail(error);
  }
  return {};  // the clipboard owns the block now
}

// The checks a bitmap must pass before CreateDIBitmap sees it.
bool valid_bmp(const std::string& bmp) {
  // Needs more than the headers. The headers are copied out with memcpy because the string's bytes
  // need not be aligned for the structs.
  if (bmp.size() <= kBmpHeadersBytes) return false;
  BITMAPFILEHEADER file;
  BITMAPV5HEADER info;
  std::memcpy(&file, bmp.data(), sizeof file);
  std::memcpy(&info, bmp.data() + sizeof file, sizeof info);
  // Example: 1000 bytes with bfOffBits 138 leave 862 pixel bytes, which is enough for a
  // bV5SizeImage of 862 but not of 863.
  if (file.bfOffBits > bmp.size()) return false;
  return bmp.size() - file.bfOffBits >= info.bV5SizeImage;
}

// CF_BITMAP from a 32-bit BMP; the error is the cause after "set image error, code = ".
Result<void> set_bitmap(const std::string& bmp) {
  if (!valid_bmp(bmp)) return fail("Invalid bitmap data");
  BITMAPFILEHEADER file;
  std::memcpy(&file, bmp.data(), sizeof file);
  const auto* info = reinterpret_cast<const BITMAPV5HEADER*>(bmp.data() + sizeof file);
  // The screen DC is only borrowed for CreateDIBitmap and is released at once, before any return.
  HDC screen = GetDC(nullptr);
  if (!screen) return fail("Failed to get DC");
  HBITMAP bitmap =
      CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(info), CBM_INIT, bmp.data() + file.bfOffBits,
                     reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (!bitmap) return fail("Failed to create DIB");
  // Needs the clipboard already opened and emptied by the caller. On success the system owns the
  // bitmap; on failure it is deleted here.
  if (!SetClipboardData(CF_BITMAP, bitmap)) {
    const auto error = system_error_text(GetLastError());
    DeleteObject(bitmap);
    return fail(error);
  }
  return {};
}
}  // namespace

// RegisterClipboardFormatW gives 0 on failure, and write_image then skips the PNG format.
Win32Clipboard::Win32Clipboard() : png_format_(RegisterClipboardFormatW(L"PNG")) {}

Result<void> Win32Clipboard::write_text(const std::string& text) {
  std::u16string units = utf8_to_utf16(text);
  // c_str keeps a zero unit after the text, so (size + 1) * 2 bytes include the terminator that
  // CF_UNICODETEXT needs.
  std::string bytes(reinterpret_cast<const char*>(units.c_str()), (units.size() + 1) * 2);  // with the zero unit
  std::lock_guard guard(lock_);
  return write_block(CF_UNICODETEXT, bytes, "set text error, code = ");
}

Result<void> Win32Clipboard::write_files(const std::vector<std::string>& paths) {
  std::vector<std::u16string> wide;
  for (const auto& path : paths) {
    // rfind at position 0 only tests the prefix; a file URI fails the whole call before the
    // clipboard is touched.
    if (path.rfind("file://", 0) == 0)
      return fail("Invalid file uri: " + path + ". File uri on Windows should not start with file://");
    wide.push_back(utf8_to_utf16(path));
  }
  const std::string block = dropfiles_block(wide);  // built in full before the clipboard is emptied
  std::lock_guard guard(lock_);
  return write_block(CF_HDROP, block, "set files error, code = ");
}

Result<void> Win32Clipboard::write_image(const std::string& encoded) {
  auto image = decode_image(encoded);  // before the clipboard is touched
  if (!image) return fail(image.error());

  std::lock_guard guard(lock_);
  if (!open_clipboard()) return fail(code_error("Open clipboard error, code = "));
  ClipboardCloser closer;
  if (!EmptyClipboard()) return fail(code_error("Empty clipboard error, code = "));

  // The PNG is an extra format: any failure is logged and the bitmap is still written.
  if (png_format_) {
    auto png = encode_png(image.value());
    HGLOBAL block = png ? global_copy(png.value().data(), png.value().size()) : nullptr;
    if (!block || !SetClipboardData(png_format_, block)) {
      std::cerr << code_error("set png image error, code = ") << std::endl;
      if (block) GlobalFree(block);
    }
  }
  const std::string bmp = encode_bmp32(image.value());
  // The bitmap decides the result, and its failure comes back under the caller's prefix.
  if (auto set = set_bitmap(bmp); !set) return fail("set image error, code = " + set.error());
  return {};
}

}  // namespace velbrook::platform::win32
