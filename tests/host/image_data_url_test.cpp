// get_image_base64: the extension rules, the data URL form and the errors.
#include "files/image_data_url.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace velbrook::host;

namespace {

class ImageDataUrl : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "velbrook-image-data-url";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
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
  for (const Case& c : {
           Case{"photo.PNG", "\x89PNG", "data:image/png;base64,iVBORw=="},
           Case{"anim.gif", "GIF89a", "data:image/gif;base64,R0lGODlh"},
           Case{"empty.bmp", "", "data:image/bmp;base64,"},
           Case{"one.jpg", "\xff", "data:image/jpeg;base64,/w=="},
           Case{"a.JPEG", "ab?", "data:image/jpeg;base64,YWI/"},
           Case{"v.webp", "x", "data:image/webp;base64,eA=="},
           Case{"i.Svg", "<svg/>", "data:image/svg+xml;base64,PHN2Zy8+"},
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
  std::filesystem::create_directories(dir_ / "x.png");
  const std::string missing = (dir_ / "none.png").string();
  for (const Case& c : {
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

}  // namespace
