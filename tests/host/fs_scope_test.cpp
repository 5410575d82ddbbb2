// The file-system service's scope check and its file operations, on a
// temporary folder tree: inside the program's folders, picked paths, links
// that lead out, and what each operation does at its edges.
#include "framework/base64.hpp"
#include "framework/plugins/fs/fs_ops.hpp"
#include "framework/plugins/fs/fs_scope.hpp"
#include "small_disk.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace velbrook;
using namespace velbrook::framework;

namespace {

// A temporary tree: the program's folder (app_) and a folder outside it.
class ScopeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velbrook-fs-scope-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    app_ = root_ / "config" / "tw.kestrune.velbrook";
    outside_ = root_ / "elsewhere";
    fs::remove_all(root_);
    fs::create_directories(app_ / "sub");
    fs::create_directories(outside_);
    write(outside_ / "secret.txt", "secret");
    write(app_ / "sub" / "inside.txt", "inside");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path root_, app_, outside_;
};

}  // namespace

TEST_F(ScopeTree, ProgramFolderAndWhatLiesUnderIt) {
  FsScope scope({app_});
  const struct {
    fs::path path;
    bool allowed;
  } cases[] = {
      {app_, true},
      {app_ / "sub" / "inside.txt", true},
      {app_ / "not-yet" / "deeper" / "file.json", true},  // need not exist
      {app_ / "sub" / ".." / "sub" / "inside.txt", true},
      {app_ / "sub" / "", true},
      {app_ / ".." / "tw.kestrune.velbrook-other" / "x", false},  // a sibling sharing the name's start
      {app_ / ".." / ".." / "elsewhere" / "secret.txt", false},
      {app_ / "not-yet" / ".." / ".." / "x", false},
      {outside_ / "secret.txt", false},
      {"relative/inside.txt", false},
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.allows(c.path), c.allowed) << c.path;
}

TEST_F(ScopeTree, LinksAreJudgedByWhereTheyLead) {
  fs::create_directory_symlink(outside_, app_ / "out-dir");
  fs::create_symlink(outside_ / "secret.txt", app_ / "out-file");
  fs::create_symlink(app_ / "sub" / "inside.txt", app_ / "in-file");
  FsScope scope({app_});
  EXPECT_FALSE(scope.allows(app_ / "out-dir" / "secret.txt"));
  EXPECT_FALSE(scope.allows(app_ / "out-dir" / "new.txt"));
  EXPECT_FALSE(scope.allows(app_ / "out-file"));
  EXPECT_TRUE(scope.allows(app_ / "in-file"));

  // Removing touches the link itself, which lies inside; its target stays.
  const fs::path entry = resolve_entry_for_scope(app_ / "out-file");
  EXPECT_TRUE(scope.contains(entry));
  ASSERT_TRUE(fs_ops::remove(entry, false));
  EXPECT_FALSE(fs::exists(fs::symlink_status(app_ / "out-file")));
  EXPECT_EQ(read(outside_ / "secret.txt"), "secret");
  // A link to a folder outside, as the folder of the entry, is followed.
  EXPECT_FALSE(scope.contains(resolve_entry_for_scope(app_ / "out-dir" / "secret.txt")));
}

TEST_F(ScopeTree, PickedPathsJoinTheScope) {
  FsScope scope({app_});
  scope.allow_file(outside_ / "secret.txt");
  scope.allow_file(outside_ / "to-be-saved.json");  // a save dialog's new file
  EXPECT_TRUE(scope.allows(outside_ / "secret.txt"));
  EXPECT_TRUE(scope.allows(outside_ / "." / "to-be-saved.json"));
  EXPECT_FALSE(scope.allows(outside_ / "other.txt"));
  EXPECT_FALSE(scope.allows(outside_));

  fs::create_directories(root_ / "picked" / "deep");
  scope.allow_folder(root_ / "picked");
  EXPECT_TRUE(scope.allows(root_ / "picked" / "deep" / "x.txt"));
  EXPECT_FALSE(scope.allows(root_ / "picked-not"));
}

TEST(FsRequestPath, ArgumentsAreCheckedBeforeAnyLookup) {
  const fs::path base = "/base";
  EXPECT_EQ(absolute_request_path("a/b.txt", base).value(), fs::path("/base/a/b.txt"));
  EXPECT_EQ(absolute_request_path("/x/y", std::nullopt).value(), fs::path("/x/y"));
  const struct {
    std::string path;
    std::optional<fs::path> base;
    std::string cause;
  } refused[] = {
      {"", std::nullopt, "expected a non-empty path"},
      {std::string("/a\0b", 4), std::nullopt, "a path must not contain a NUL character"},
      {"a/b", std::nullopt, "expected an absolute path"},
      {"/a/b", base, "expected a relative path together with a base folder"},
  };
  for (const auto& r : refused) {
    auto result = absolute_request_path(r.path, r.base);
    ASSERT_FALSE(result) << r.path;
    EXPECT_EQ(result.error(), r.cause);
  }
}

TEST_F(ScopeTree, WriteOptions) {
  const fs::path file = app_ / "w.txt";
  EXPECT_FALSE(fs_ops::write_bytes(file, "x", {.create = false}));
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(fs_ops::write_bytes(file, "one", {}));
  ASSERT_TRUE(fs_ops::write_bytes(file, "+two", {.append = true}));
  EXPECT_EQ(read(file), "one+two");
  auto again = fs_ops::write_bytes(file, "new", {.create_new = true});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().rfind("Failed to write file " + file.string() + ": ", 0), 0u) << again.error();
  EXPECT_EQ(read(file), "one+two");
  ASSERT_TRUE(fs_ops::write_bytes(file, "short", {}));
  EXPECT_EQ(read(file), "short");
  EXPECT_FALSE(fs_ops::write_bytes(app_ / "sub", "x", {}));  // a folder
}

// The names in a folder, to see that nothing half-written stays behind.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ScopeTree, AFailedWholeFileWriteLeavesTheOldFile) {
  // A file-size limit makes the write itself fail part-way (EFBIG), as a
  // full disk would; the signal it raises is ignored for the test.
  const fs::path file = app_ / "library.json";
  write(file, "old bytes");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto before = names_in(app_);

  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = fs_ops::write_bytes(file, std::string(64 * 1024, 'n'), {});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("Failed to write file " + file.string() + ": ", 0), 0u) << result.error();
  EXPECT_EQ(result.failure().refusal, Refusal::Failed) << "a file too large is no full disk";
  EXPECT_EQ(read(file), "old bytes");
  EXPECT_EQ(names_in(app_), before);

  // A write that succeeds replaces the file whole and keeps its permissions.
  ASSERT_TRUE(fs_ops::write_bytes(file, "new", {}));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(app_), before);
}

// Every kind of write that finds no room is refused as DiskFull, with the
// system's cause in its text. A replacement leaves the old bytes; an
// addition, made in place, keeps at least them.
TEST(FsDiskFull, AWriteThatFindsNoRoomIsRefusedAsDiskFull) {
  struct Case {
    const char* what;
    bool filled;  // the disk is full before the write
    std::string bytes;
    fs_ops::WriteOptions options;
  };
  const std::vector<Case> cases = {
      {"a replacement that runs out of room part of the way", false, std::string(256 * 1024, 'n'), {}},
      {"a short replacement on a full disk", true, "short", {}},
      // More than the old bytes' page holds, so the addition needs a page.
      {"an addition on a full disk", true, std::string(8192, '+'), {.append = true}},
  };
  for (const auto& c : cases) {
    const test_files::SmallDisk disk("fs-ops");
    if (!disk.refusal().empty()) GTEST_SKIP() << "no 64 KiB file system: " << disk.refusal();
    const fs::path file = disk.dir() / "library.json";
    std::ofstream(file, std::ios::binary) << "old bytes";
    if (c.filled) disk.fill();

    const auto result = fs_ops::write_bytes(file, c.bytes, c.options);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.failure().refusal, Refusal::DiskFull) << c.what << ": " << result.error();
    EXPECT_EQ(result.error(), "Failed to write file " + file.string() + ": No space left on device") << c.what;
    const std::string now = test_files::read_text(file);
    if (c.options.append)
      EXPECT_EQ(now.rfind("old bytes", 0), 0u) << c.what;
    else
      EXPECT_EQ(now, "old bytes") << c.what;
  }
}

TEST_F(ScopeTree, TextIsReadAsUtf8) {
  write(app_ / "bom.txt", "\xEF\xBB\xBFhello \xFF world");
  EXPECT_EQ(fs_ops::read_text(app_ / "bom.txt").value(), "hello \xEF\xBF\xBD world");
  EXPECT_EQ(fs_ops::read_bytes(app_ / "bom.txt").value(), "\xEF\xBB\xBFhello \xFF world");
  EXPECT_FALSE(fs_ops::read_text(app_ / "missing.txt"));
  EXPECT_FALSE(fs_ops::read_bytes(app_ / "sub"));
}

TEST_F(ScopeTree, StatTellsSizeAndKindWithoutReading) {
  write(app_ / "five.txt", "12345");
  EXPECT_EQ(fs_ops::stat(app_ / "five.txt").value(),
            nlohmann::json::parse(R"({"size": 5, "is_file": true, "is_directory": false})"));
  EXPECT_EQ(fs_ops::stat(app_ / "sub").value(),
            nlohmann::json::parse(R"({"size": 0, "is_file": false, "is_directory": true})"));
  EXPECT_FALSE(fs_ops::stat(app_ / "missing.txt"));
}

TEST_F(ScopeTree, FoldersAndRemoval) {
  EXPECT_FALSE(fs_ops::make_dir(app_ / "a" / "b", false));  // missing parent
  EXPECT_FALSE(fs_ops::make_dir(app_ / "sub", false));      // exists
  ASSERT_TRUE(fs_ops::make_dir(app_ / "a" / "b", true));
  ASSERT_TRUE(fs_ops::make_dir(app_ / "a" / "b", true));  // again: nothing to do
  fs_ops::create(app_ / "a" / "b" / "z.txt");
  fs_ops::create(app_ / "a" / "y.txt");

  auto entries = fs_ops::read_dir(app_ / "a").value();
  EXPECT_EQ(entries, nlohmann::json::parse(R"([
    {"name": "b", "is_directory": true, "is_file": false, "is_symlink": false},
    {"name": "y.txt", "is_directory": false, "is_file": true, "is_symlink": false}])"));

  EXPECT_FALSE(fs_ops::remove(app_ / "a", false));  // not empty
  EXPECT_TRUE(fs::exists(app_ / "a" / "b" / "z.txt"));
  ASSERT_TRUE(fs_ops::remove(app_ / "a", true));
  EXPECT_FALSE(fs::exists(app_ / "a"));
  EXPECT_FALSE(fs_ops::remove(app_ / "a", true));  // gone already
}

TEST(FsBase64, StrictStandardBase64Only) {
  EXPECT_EQ(velbrook::decode_base64("aGk=").value(), "hi");
  EXPECT_EQ(velbrook::decode_base64("").value(), "");
  EXPECT_EQ(velbrook::decode_base64(velbrook::encode_base64(std::string("\0\xFF\x80", 3))).value(),
            std::string("\0\xFF\x80", 3));
  // Bytes from 0x80 up are no Base64 digits either (libsodium reads them as such).
  for (const char* bad : {"aGk", "aG k=", "aGk=\n", "a-_k", "aGk=aGk=", "QUJ\xD6", "iVBNS5ORw0\xD6KGgo=", "aGk\x80"})
    EXPECT_FALSE(velbrook::decode_base64(bad)) << bad;
}
