#include "platform/win32/clipboard_win32.hpp"
#include "platform/win32/dropfiles.hpp"
#include "platform/win32/image_codec_win32.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>

#include <set>

using namespace velbrook::platform;

namespace {

struct Opened {
  bool ok = test_support::wait_until([] { return OpenClipboard(nullptr) != FALSE; }, 2000);
  ~Opened() {
    if (ok) CloseClipboard();
  }
};

std::set<UINT> formats() {
  Opened open;
  std::set<UINT> out;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.insert(f);
  return out;
}

std::u16string clipboard_text() {
  Opened open;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (!h) return u"<none>";
  const auto* text = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string out(text);
  GlobalUnlock(h);
  return out;
}

std::string png_bytes() {
  win32::RgbaImage image{2, 2, std::string("\xff\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff\xff\xff\x80", 16)};
  return win32::encode_png(image).value();
}

}  // namespace

TEST(Clipboard, TextIsUnicodeTextAloneAndAnEmptyTextIsTheZeroUnit) {
  win32::Win32Clipboard clipboard;
  ASSERT_TRUE(clipboard.write_text("h\xC3\xA9llo"));
  EXPECT_EQ(clipboard_text(), u"h\u00e9llo");
  const auto offered = formats();
  EXPECT_TRUE(offered.count(CF_UNICODETEXT));
  EXPECT_FALSE(offered.count(CF_HDROP));
  EXPECT_FALSE(offered.count(CF_BITMAP));

  ASSERT_TRUE(clipboard.write_text(""));
  Opened open;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_TRUE(h);
  EXPECT_GE(GlobalSize(h), 2u);
  EXPECT_EQ(*static_cast<const char16_t*>(GlobalLock(h)), u'\0');
  GlobalUnlock(h);
}

TEST(Clipboard, AFileIsOneDropfilesBlockReadBackByDragQueryFile) {
  const std::wstring dir = test_support::temp_dir();
  const std::wstring path = dir + L"\\report \u00e9.txt";
  CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  std::string utf8(WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), int(utf8.size()) + 1, nullptr, nullptr);

  win32::Win32Clipboard clipboard;
  ASSERT_TRUE(clipboard.write_files({utf8}));
  const auto offered = formats();
  EXPECT_TRUE(offered.count(CF_HDROP));
  EXPECT_FALSE(offered.count(CF_UNICODETEXT));

  Opened open;
  HANDLE h = GetClipboardData(CF_HDROP);
  ASSERT_TRUE(h);
  EXPECT_EQ(GlobalSize(h), 20 + 2 * (path.size() + 1) + 2);
  const auto* header = static_cast<const DROPFILES*>(GlobalLock(h));
  EXPECT_EQ(header->pFiles, 20u);
  EXPECT_EQ(header->fWide, TRUE);
  EXPECT_EQ(header->pt.x, 0);
  EXPECT_EQ(header->fNC, FALSE);
  GlobalUnlock(h);
  auto drop = static_cast<HDROP>(h);
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 1u);
  wchar_t back[MAX_PATH] = {};
  DragQueryFileW(drop, 0, back, MAX_PATH);
  EXPECT_EQ(std::wstring(back), path);
}

TEST(Clipboard, AFileUriIsRefusedAndLeavesTheClipboardAsItWas) {
  win32::Win32Clipboard clipboard;
  ASSERT_TRUE(clipboard.write_text("before"));
  const auto refused = clipboard.write_files({"file://C:/x.txt"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Invalid file uri: file://C:/x.txt. File uri on Windows should not start with file://");
  EXPECT_EQ(clipboard_text(), u"before");
}

TEST(Clipboard, AnImageIsOfferedAsPngThenBitmapWithTheSystemsDib) {
  win32::Win32Clipboard clipboard;
  ASSERT_TRUE(clipboard.write_image(png_bytes()));
  const UINT png = RegisterClipboardFormatW(L"PNG");
  const auto offered = formats();
  EXPECT_TRUE(offered.count(png));
  EXPECT_TRUE(offered.count(CF_BITMAP));
  EXPECT_FALSE(offered.count(CF_UNICODETEXT));

  Opened open;
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  HANDLE stored = GetClipboardData(png);
  ASSERT_TRUE(stored);
  const std::string back(static_cast<const char*>(GlobalLock(stored)), 8);
  GlobalUnlock(stored);
  EXPECT_EQ(back, std::string("\x89PNG\r\n\x1a\n", 8));
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)), sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
}

TEST(Clipboard, BytesThatAreNoImageFailBeforeTheClipboardIsEmptied) {
  win32::Win32Clipboard clipboard;
  ASSERT_TRUE(clipboard.write_text("kept"));
  for (const std::string bad : {std::string("this is text in a file named x.png"), png_bytes().substr(0, 30)}) {
    EXPECT_FALSE(clipboard.write_image(bad));
    EXPECT_EQ(clipboard_text(), u"kept");
  }
}

TEST(DropFiles, TheBlockIsTwentyBytesOfHeaderThenTheZeroEndedPathsAndOneMoreZero) {
  const std::string block = win32::dropfiles_block({u"C:\\a b.txt"});
  ASSERT_EQ(block.size(), 20u + 2 * (10 + 1) + 2);
  EXPECT_EQ(block.substr(block.size() - 4), std::string(4, '\0'));
  EXPECT_EQ(block[20], 'C');
  EXPECT_EQ(block[16], 1);  // fWide
}
