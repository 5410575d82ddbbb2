// Reading the user's files within a bound: only regular files, judged by the
// size of the open file and by what is actually read, images by their first
// bytes before the rest; a refusal costs neither time nor memory.
#include "files/image_data_url.hpp"
#include "files/image_file.hpp"
#include "files/local_files.hpp"
#include "framework/plugins/fs/fs_ops.hpp"
#include "platform/system_files.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace velbrook;

namespace {

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::uint64_t kMiB = 1024 * 1024;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long status_kb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Starts a fresh peak: the kernel sets the high-water mark to the current size.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

class BoundedRead : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::fresh_dir("bounded-read", testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of `head` followed by zeros up to `size` bytes, without writing them (sparse).
  std::string sparse(const std::string& name, const std::string& head, std::uint64_t size) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << head;
    fs::resize_file(path, size);
    return path.string();
  }
  std::string file(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  std::string link(const std::string& name, const fs::path& target) {
    fs::create_symlink(target, dir_ / name);
    return (dir_ / name).string();
  }
  std::string fifo(const std::string& name) {
    EXPECT_EQ(::mkfifo((dir_ / name).c_str(), 0600), 0);
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// The files a picker or an attachment may name that are no picture to read:
// each is refused at once, and the peak memory stays where it was.
TEST_F(BoundedRead, HostileImageFilesAreRefusedAtOnceAndCheaply) {
  struct Case {
    std::string path;
    std::string error;
  };
  const std::string huge = sparse("huge.png", "", 4ull * 1024 * kMiB);
  const std::string padded = sparse("padded.png", kPngSignature, 200 * kMiB + kPngSignature.size());
  const std::string zeros = sparse("zeros.png", "", 90 * kMiB);
  const Case cases[] = {
      {huge, "Failed to read image file: File is too large: " + huge + " (limit 100 MiB)"},
      {padded, "Failed to read image file: File is too large: " + padded + " (limit 100 MiB)"},
      {zeros, "File content is not a valid image of type PNG"},  // within the limit: the head decides
      {link("zero.png", "/dev/zero"), "Failed to read image file: Not a regular file"},
      {fifo("pipe.png"), "Failed to read image file: Not a regular file"},
      {link("mem.png", "/proc/self/mem"), "Failed to read image file: Input/output error (os error 5)"},
  };
  for (const Case& c : cases) {
    reset_peak_memory();
    const long before = status_kb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    auto url = host::image_data_url(c.path);
    const auto took = std::chrono::steady_clock::now() - start;
    const long grown_kb = status_kb("VmHWM") - before;
    ASSERT_FALSE(url) << c.path;
    EXPECT_EQ(url.error(), c.error);
    EXPECT_LT(took, std::chrono::milliseconds(100)) << c.path;
    EXPECT_LT(grown_kb, 50 * 1024) << c.path;
  }
}

TEST_F(BoundedRead, TheReadItselfIsBounded) {
  // A file that reports no size (the system's own) is judged by what is read.
  auto status = platform::read_regular_file("/proc/self/status", 16);
  EXPECT_EQ(status.refusal, platform::ReadRefusal::TooLarge);
  EXPECT_EQ(platform::read_regular_file("/proc/self/status", kMiB).refusal, platform::ReadRefusal::None);

  // A file that grows after its size was taken (here: while its head is
  // judged) is refused by the bound of the read.
  const std::string growing = file("growing.png", kPngSignature + std::string(1000, 'x'));
  auto grown = platform::read_regular_file(growing, 2000, 16, [&](std::string_view head) {
    std::ofstream(growing, std::ios::binary | std::ios::app) << std::string(5000, 'y');
    return head.substr(0, kPngSignature.size()) == kPngSignature;
  });
  EXPECT_EQ(grown.refusal, platform::ReadRefusal::TooLarge);
  EXPECT_TRUE(grown.bytes.empty());

  // The limit itself is allowed; the head check sees only the head.
  const std::string exact = file("exact.bin", std::string(2000, 'z'));
  std::size_t seen = 0;
  auto whole = platform::read_regular_file(exact, 2000, 16, [&](std::string_view head) {
    seen = head.size();
    return true;
  });
  EXPECT_EQ(whole.refusal, platform::ReadRefusal::None);
  EXPECT_EQ(whole.bytes, std::string(2000, 'z'));
  EXPECT_EQ(seen, 16u);
  // A file shorter than the head shows all it has.
  auto tiny = platform::read_regular_file(file("tiny", "ab"), 2000, 16, [&](std::string_view head) {
    seen = head.size();
    return false;
  });
  EXPECT_EQ(tiny.refusal, platform::ReadRefusal::Content);
  EXPECT_EQ(seen, 2u);
}

TEST_F(BoundedRead, TheFileServiceReadsOnlyRegularFilesWithinItsLimit) {
  namespace fs_ops = framework::fs_ops;
  const fs::path zero = link("zero.json", "/dev/zero");
  const fs::path pipe = fifo("pipe.json");
  const fs::path big = sparse("big.json", "{}", 20 * kMiB + 1);
  const fs::path fits = file("fits.json", "{ }");
  struct Case {
    fs::path path;
    std::uint64_t limit;
    std::string error;  // empty: read
  };
  for (const Case& c : {
           Case{zero, fs_ops::kMaxReadBytes, "Not a regular file"},
           Case{pipe, fs_ops::kMaxReadBytes, "Not a regular file"},
           Case{big, 20 * kMiB, "File is too large (limit 20 MiB)"},
           Case{big, fs_ops::kMaxReadBytes, ""},
           Case{fits, 3, ""},
           Case{fits, 2, "File is too large (limit 2 bytes)"},
           Case{dir_, fs_ops::kMaxReadBytes, "Is a directory"},
       }) {
    const auto start = std::chrono::steady_clock::now();
    auto bytes = fs_ops::read_text(c.path, c.limit);
    if (c.error.empty()) {
      EXPECT_TRUE(bytes) << c.path << ": " << bytes.error();
    } else {
      // A refusal comes at once, whatever the file holds or whether anyone writes to it.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.path;
      ASSERT_FALSE(bytes) << c.path;
      EXPECT_EQ(bytes.error(), "Failed to read file " + c.path.string() + ": " + c.error);
    }
  }
}

}  // namespace
