// get_image_base64: the extension rules, the data URL form and the errors.
#include "files/image_data_url.hpp"
#include "files/image_preview.hpp"
#include "framework/base64.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <random>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace velbrook::host;

namespace {

// The eight-byte PNG file signature. It holds no zero byte, so the plain literal keeps all of it.
const std::string kPng = "\x89PNG\r\n\x1a\n";

// Each test gets a fresh directory, which is removed with everything in it afterwards. file()
// writes bytes and link() makes a symlink there, and both return the path as a string.
class ImageDataUrl : public testing::Test {
 protected:
  void SetUp() override { dir_ = test_files::fresh_dir("image-data-url", "files"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  std::string link(const std::string& name, const std::filesystem::path& target) {
    std::filesystem::create_symlink(target, dir_ / name);
    return (dir_ / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(ImageDataUrl, MediaTypeByExtensionAndStandardBase64) {
  struct Case {
    std::string name;
    std::string content;
    std::string url;
  };
  // Extensions match in any case ("photo.PNG", "i.Svg"), and the Base64 uses the padded standard
  // alphabet. The WEBP content is built with an explicit length of 12 because it holds zero bytes,
  // where a plain literal would stop.
  for (const Case& c : {
           Case{"photo.PNG", kPng, "data:image/png;base64,iVBORw0KGgo="},
           Case{"anim.gif", "GIF89a", "data:image/gif;base64,R0lGODlh"},
           Case{"old.gif", "GIF87a", "data:image/gif;base64,R0lGODdh"},
           Case{"two.bmp", "BM", "data:image/bmp;base64,Qk0="},
           Case{"three.jpg", "\xff\xd8\xff", "data:image/jpeg;base64,/9j/"},
           Case{"a.JPEG", "\xff\xd8\xff\xe0?", "data:image/jpeg;base64,/9j/4D8="},
           Case{"v.webp", std::string("RIFF\0\0\0\0WEBP", 12), "data:image/webp;base64,UklGRgAAAABXRUJQ"},
           Case{"i.Svg", "<svg/>", "data:image/svg+xml;base64,PHN2Zy8+"},
           Case{"decl.svg", "\xef\xbb\xbf <?xml version=\"1.0\"?>\n<svg/>",
                "data:image/svg+xml;base64,77u/IDw/eG1sIHZlcnNpb249IjEuMCI/Pgo8c3ZnLz4="},
       }) {
    auto r = image_data_url(file(c.name, c.content));
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(r.value(), c.url) << c.name;
  }
}

TEST_F(ImageDataUrl, Errors) {
  struct Case {
    std::string path;
    std::string error;
  };
  // A directory named like an image passes the extension check and fails only when read, giving
  // the system's error text.
  std::filesystem::create_directories(dir_ / "x.png");
  const std::string missing = (dir_ / "none.png").string();
  for (const Case& c : {
           // A name with no dot and ".png", a name that is only an extension, are both refused as
           // unsupported formats.
           Case{file("scan.tiff", "II*"), "File is not a supported image format"},
           Case{file("noext", "x"), "File is not a supported image format"},
           Case{file(".png", "x"), "File is not a supported image format"},
           Case{missing, "File does not exist: " + missing},
           Case{(dir_ / "x.png").string(), "Failed to read image file: Is a directory (os error 21)"},
       }) {
    auto r = image_data_url(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
}

// The name claims a type; only a regular file whose first bytes are of that
// type is read out, so nothing else on the disk reaches the page as Base64.
TEST_F(ImageDataUrl, RefusesWhatIsNotTheImageItsNameClaims) {
  const std::string text = file("notes.txt", "root:x:0:0:root:/root:/bin/bash\n");
  const std::string png = file("real.png", kPng + "rest");
  const std::filesystem::path fifo = dir_ / "pipe";
  // A FIFO with no writer. Opening it for reading without O_NONBLOCK waits for a writer, so this
  // case would hang unless the kind of file were checked first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;  // empty: accepted
  };
  for (const Case& c : {
           // x.png and to-real.png are symlinks: the content behind the link is judged, not the
           // link's own name. /dev/null is a character device, hence "Not a regular file".
           Case{link("x.png", text), "File content is not a valid image of type PNG"},
           Case{file("plain.png", "not an image"), "File content is not a valid image of type PNG"},
           Case{file("jpeg-named.png", "\xff\xd8\xff\xe0"), "File content is not a valid image of type PNG"},
           Case{file("png-named.jpg", kPng), "File content is not a valid image of type JPEG"},
           Case{file("short.gif", "GIF8"), "File content is not a valid image of type GIF"},
           Case{file("riff.webp", std::string("RIFF\0\0\0\0WAVE", 12)),
                "File content is not a valid image of type WEBP"},
           Case{file("short.webp", "RIFF"), "File content is not a valid image of type WEBP"},
           Case{file("empty.bmp", ""), "File content is not a valid image of type BMP"},
           Case{file("page.svg", "<html><body>hi</body></html>"), "File content is not a valid image of type SVG"},
           Case{file("words.svg", "an <svg> in words"), "File content is not a valid image of type SVG"},
           Case{link("null.png", "/dev/null"), "Failed to read image file: Not a regular file"},
           Case{link("pipe.gif", fifo), "Failed to read image file: Not a regular file"},
           Case{link("to-real.png", png), ""},
       }) {
    auto r = image_data_url(c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.path << ": " << r.error();
      // Only the link to real.png is accepted; its URL is the Base64 of the signature followed by
      // "rest".
      EXPECT_EQ(r.value(), "data:image/png;base64,iVBORw0KGgpyZXN0") << c.path;
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error(), c.error) << c.path;
    }
  }
}

// A picture too big to send as it is comes as a PNG that fits the preview
// box, with its proportions.
TEST_F(ImageDataUrl, ABigPictureIsScaledDownOnTheHost) {
  // Seeded noise compresses poorly, so the PNG comes out larger than kPreviewAsIsBytes, as
  // asserted. The fixed seed gives the same image on every run.
  QImage noise(1600, 1200, QImage::Format_RGB32);
  std::mt19937 random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random() & 0xFFFFFF);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(noise.save(&out, "PNG"));
  ASSERT_GT(std::size_t(png.size()), kPreviewAsIsBytes);

  auto url = image_data_url(file("big.png", png.toStdString()));
  ASSERT_TRUE(url) << url.error();
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(url.value().rfind(prefix, 0), 0u);
  const auto bytes = velbrook::decode_base64(url.value().substr(prefix.size()));
  ASSERT_TRUE(bytes);
  QImage preview;
  ASSERT_TRUE(preview.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), int(bytes->size()), "PNG"));
  // 1600 by 1200 fitted into a square of side kPreviewSide is limited by its width, so the height
  // is kPreviewSide * 1200 / 1600, which the check writes as kPreviewSide * 3 / 4.
  EXPECT_EQ(preview.size(), QSize(kPreviewSide, kPreviewSide * 3 / 4));

  // Bytes that begin as a PNG but decode as none are refused with the decoder's word.
  auto broken = image_data_url(file("broken.png", kPng + std::string(kPreviewAsIsBytes, 'x')));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind("Failed to decode image file: ", 0), 0u) << broken.error();
}

}  // namespace
