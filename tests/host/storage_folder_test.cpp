// The storage folder's state as the pages ask for it: the space its file
// system has left and whether a file can be made there, for a folder that
// exists, one not made yet, and one on a file system nobody may write; and
// the command's answer through the dispatcher.
#include "dispatcher.hpp"
#include "files/storage_folder.hpp"

#include "framework/app.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace velbrook;

namespace {

std::uint64_t available_bytes(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool holds_only(const fs::path& folder, size_t count) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())) == count;
}

TEST(StorageFolder, TellsTheSpaceLeftAndWritabilityWithoutLeavingAFile) {
  const fs::path root = test_files::fresh_dir("storage", "state");
  struct Case {
    const char* what;
    fs::path folder;
    bool writable;
  };
  for (const Case& c : {Case{"an existing folder", root, true}, Case{"a folder not made yet", root / "a" / "b", true},
                        Case{"a read-only file system", fs::path("/proc/velbrook-none/webview"), false}}) {
    const host::StorageFolderState state = host::storage_folder_state(c.folder);
    EXPECT_EQ(state.writable, c.writable) << c.what;
    if (c.writable) {
      // Others write beside the test: the two readings are close, not equal.
      const std::uint64_t expected = available_bytes(root);
      EXPECT_GT(state.free_bytes, 0u) << c.what;
      EXPECT_NEAR(static_cast<double>(state.free_bytes), static_cast<double>(expected), 64.0 * 1024 * 1024) << c.what;
    }
  }
  EXPECT_TRUE(holds_only(root, 0)) << "the probe file is removed";
  EXPECT_FALSE(fs::exists(root / "a")) << "a missing folder is not made";
}

TEST(StorageFolder, TheCommandAnswersForTheWebStorageFolder) {
  framework::PluginRegistry plugins;
  framework::AppContext context;
  context.identifier = "tw.kestrune.velbrook";
  framework::App app(std::move(context), plugins);
  const fs::path data = test_files::fresh_dir("storage", "command");
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string saved_data_home = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);

  std::pair<bool, nlohmann::json> answer{false, "no answer"};
  framework::Invocation inv;
  inv.name = "get_storage_folder_state";
  inv.args = nlohmann::json::object();
  inv.reply = framework::Reply([&](bool ok, const std::string& text) { answer = {ok, nlohmann::json::parse(text)}; });
  EXPECT_TRUE(host::dispatch_command(app, inv));
  if (saved)
    ::setenv("XDG_DATA_HOME", saved_data_home.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");

  ASSERT_TRUE(answer.first) << answer.second;
  EXPECT_EQ(answer.second["writable"], true);
  EXPECT_TRUE(answer.second["free_bytes"].is_number_unsigned()) << answer.second;
  EXPECT_GT(answer.second["free_bytes"].get<std::uint64_t>(), 0u);
}

}  // namespace
