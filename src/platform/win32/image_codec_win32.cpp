/*
 * Turns encoded image bytes into RGBA pixels and back through the Windows Imaging Component.
 * decode_image and encode_png each set up COM for their own call with ComScope, build a WIC
 * factory with make_factory and hold every interface in a ComPtr, so an early return releases
 * whatever was made so far. decode_image reads the first frame from an in-memory stream and
 * converts it to 32-bit RGBA; encode_png writes one PNG frame into a growable memory stream and
 * copies the stream out. encode_bmp32 needs no COM: it lays out the BMP headers and BGRA rows by
 * hand.
 */
#include "platform/win32/image_codec_win32.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <utility>

namespace velbrook::platform::win32 {

namespace {
// Releases its one interface when it goes out of scope; out() hands the address of p to a call
// that creates an interface into it.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
  T** out() { return &p; }
  T* operator->() const { return p; }
};

std::string hr_text(const char* what, HRESULT hr) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s (HRESULT 0x%08X)", what, static_cast<unsigned>(hr));
  return buf;
}

// COM for the calling thread, for as long as the object lives.
struct ComScope {
  // S_FALSE, COM already set up on this thread, counts as success and is balanced too; a thread
  // already in the other apartment mode fails here and is left as it was.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ~ComScope() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

Result<void> make_factory(ComPtr<IWICImagingFactory>& factory) {
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out()));
  if (FAILED(hr)) return fail(hr_text("The image codecs are not available", hr));
  return {};
}
}  // namespace

Result<RgbaImage> decode_image(const std::string& encoded) {
  // Declared first so it is destroyed last: every ComPtr below releases its interface while COM is
  // still initialised.
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (auto made = make_factory(factory); !made) return fail(made.error());
  ComPtr<IStream> stream;
  stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(encoded.data()), static_cast<UINT>(encoded.size()));
  if (!stream.p) return fail("Out of memory while reading the image");
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, decoder.out());
  if (FAILED(hr)) return fail("The image format could not be determined");
  ComPtr<IWICBitmapFrameDecode> frame;
  // Only frame 0 is read; any further frames of a multi-frame image are dropped.
  hr = decoder->GetFrame(0, frame.out());
  if (FAILED(hr)) return fail(hr_text("The image is corrupt", hr));
  ComPtr<IWICFormatConverter> converter;
  hr = factory->CreateFormatConverter(converter.out());
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  if (FAILED(hr)) return fail(hr_text("The image cannot be converted to RGBA", hr));
  RgbaImage image;
  UINT width = 0, height = 0;
  converter->GetSize(&width, &height);
  image.width = width;
  image.height = height;
  // Example: a 3 by 2 image needs 3 * 2 * 4 = 24 bytes, copied with a row stride of 3 * 4 = 12.
  image.pixels.resize(static_cast<size_t>(width) * height * 4);
  hr = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.pixels.size()),
                             reinterpret_cast<BYTE*>(image.pixels.data()));
  if (FAILED(hr)) return fail(hr_text("The image is corrupt", hr));
  return image;
}

Result<std::string> encode_png(const RgbaImage& image) {
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (auto made = make_factory(factory); !made) return fail(made.error());
  ComPtr<IStream> stream;
  stream.p = SHCreateMemStream(nullptr, 0);
  if (!stream.p) return fail("Out of memory while encoding the image");
  ComPtr<IWICBitmapEncoder> encoder;
  HRESULT hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.out(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(image.width, image.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppRGBA;
  // SetPixelFormat may replace the requested format with the nearest one the encoder supports, so
  // `format` is compared again below.
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // A copy, because the caller's image is const and the channels may have to be swapped.
  std::string pixels = image.pixels;
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppRGBA)) {
    // The encoder asked for BGRA: swap red and blue.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  }
  if (SUCCEEDED(hr))
    hr = frame->WritePixels(image.height, image.width * 4, static_cast<UINT>(pixels.size()),
                            reinterpret_cast<BYTE*>(pixels.data()));
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return fail(hr_text("The PNG encoder failed", hr));
  STATSTG stat{};
  // The stream's size after both commits is the length of the PNG file.
  stream->Stat(&stat, STATFLAG_NONAME);
  std::string png(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER zero{};
  // Writing left the position at the end; without the seek the read would return nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(png.data(), static_cast<ULONG>(png.size()), &read);
  png.resize(read);
  return png;
}

std::string encode_bmp32(const RgbaImage& image) {
  const size_t pixel_bytes = static_cast<size_t>(image.width) * image.height * 4;
  BITMAPFILEHEADER file{};
  BITMAPV5HEADER info{};
  // 14 bytes of file header plus 124 of BITMAPV5HEADER put the pixels at byte 138; a 2 by 1 image
  // then gives bfSize 138 + 8 = 146.
  const DWORD offset = sizeof file + sizeof info;
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = static_cast<DWORD>(offset + pixel_bytes);
  file.bfOffBits = offset;
  info.bV5Size = sizeof info;
  info.bV5Width = static_cast<LONG>(image.width);
  info.bV5Height = static_cast<LONG>(image.height);  // bottom-up
  info.bV5Planes = 1;
  info.bV5BitCount = 32;
  info.bV5Compression = BI_BITFIELDS;
  info.bV5SizeImage = static_cast<DWORD>(pixel_bytes);
  // With BI_BITFIELDS and these masks each pixel is the little-endian word 0xAARRGGBB, stored as
  // the bytes B G R A written below.
  info.bV5RedMask = 0x00FF0000;
  info.bV5GreenMask = 0x0000FF00;
  info.bV5BlueMask = 0x000000FF;
  info.bV5AlphaMask = 0xFF000000;
  info.bV5CSType = LCS_sRGB;
  info.bV5Intent = LCS_GM_IMAGES;
  std::string bmp(offset + pixel_bytes, '\0');
  std::memcpy(bmp.data(), &file, sizeof file);
  std::memcpy(bmp.data() + sizeof file, &info, sizeof info);
  const size_t row = static_cast<size_t>(image.width) * 4;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // The rows are flipped: BMP row 0 is the image's bottom row, so with height 3, y = 0 copies
    // source row 2.
    const char* src = image.pixels.data() + (image.height - 1 - y) * row;
    char* dst = bmp.data() + offset + y * row;
    for (size_t x = 0; x < row; x += 4) {
      dst[x] = src[x + 2];      // B
      dst[x + 1] = src[x + 1];  // G
      dst[x + 2] = src[x];      // R
      dst[x + 3] = src[x + 3];  // A
    }
  }
  return bmp;
}

}  // namespace velbrook::platform::win32
