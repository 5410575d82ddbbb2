#pragma once
// Decoding and encoding of clipboard images with the Windows Imaging
// Component: any image the system can decode becomes 8-bit RGBA pixels, which
// are encoded again as PNG and as a 32-bit BMP.
#include "core/result.hpp"

#include <cstdint>
#include <string>

namespace velbrook::platform::win32 {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixels;  // width * height * 4 bytes, rows top to bottom, R G B A
};

// Recognises the format from the bytes' signature, not a name.
Result<RgbaImage> decode_image(const std::string& encoded);
Result<std::string> encode_png(const RgbaImage& image);
// A BMP file: 14-byte file header, BITMAPV5HEADER, 32-bit BGRA pixels bottom-up.
std::string encode_bmp32(const RgbaImage& image);

}  // namespace velbrook::platform::win32
