// The window-state file: its JSON layout, the reading of damaged records and
// the write through a temporary file.
#include "framework/plugins/window_state_plugin.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
namespace fs = std::filesystem;
using namespace velbrook::framework;
using nlohmann::json;

namespace {

fs::path fresh_dir(const std::string& name) { return test_files::fresh_dir("window-state", name); }
using test_files::read_text;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const WindowStates kStates = {
    {"main", {350, 800, -1200, 40, -1200, 40, false, true, false, false}},
    {"translation", {4000000000u, 1, 2147483647, -2147483647 - 1, 5, 6, true, false, true, true}},
};

}  // namespace

TEST(WindowStateFile, RoundTripKeepsEveryPartAndWritesTheDocumentedKeys) {
  const fs::path dir = fresh_dir("roundtrip");
  const fs::path file = dir / "nested" / ".window-state.json";  // the folder is created
  ASSERT_TRUE(write_window_state_file(file, kStates).ok());
  EXPECT_EQ(read_window_state_file(file), kStates);

  const json written = json::parse(read_text(file));
  ASSERT_TRUE(written.is_object());
  ASSERT_EQ(written.size(), 2u);
  const json& main = written.at("main");
  std::vector<std::string> keys;
  for (const auto& [key, value] : main.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"decorated", "fullscreen", "height", "maximized", "prev_x", "prev_y",
                                            "visible", "width", "x", "y"}));
  EXPECT_TRUE(main["width"].is_number_unsigned());
  EXPECT_TRUE(main["x"].is_number_integer());
  EXPECT_EQ(main["x"], -1200);
  EXPECT_TRUE(main["decorated"].is_boolean());
  EXPECT_EQ(main["decorated"], false);
  EXPECT_EQ(written["translation"]["width"], 4000000000u);
  // Only the file itself is left in the folder: the temporary file was renamed.
  EXPECT_EQ(names_in(dir / "nested"), std::vector<std::string>{".window-state.json"});
}

TEST(WindowStateFile, ReplacesAnOlderFile) {
  const fs::path dir = fresh_dir("replace");
  const fs::path file = dir / ".window-state.json";
  std::ofstream(file) << R"({"old":{"width":1}})";
  ASSERT_TRUE(write_window_state_file(file, {{"main", kStates.at("main")}}).ok());
  EXPECT_EQ(read_window_state_file(file), (WindowStates{{"main", kStates.at("main")}}));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{".window-state.json"});
}

TEST(WindowStateFile, AFailedWriteNamesThePathAndLeavesNothingBehind) {
  const fs::path dir = fresh_dir("fail");
  const fs::path file = dir / ".window-state.json";
  fs::create_directories(file / "blocker");  // a folder where the file should be
  auto written = write_window_state_file(file, kStates);
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().find("\"" + file.string() + "\""), std::string::npos) << written.error();
  EXPECT_EQ(names_in(dir), std::vector<std::string>{".window-state.json"});
  EXPECT_TRUE(fs::is_directory(file));
}

TEST(WindowStateFile, MissingOrUnreadableFilesReadAsEmpty) {
  const fs::path dir = fresh_dir("empty");
  EXPECT_TRUE(read_window_state_file(dir / "absent.json").empty());
  std::ofstream(dir / "garbage.json") << "{not json";
  EXPECT_TRUE(read_window_state_file(dir / "garbage.json").empty());
  std::ofstream(dir / "array.json") << "[1,2]";
  EXPECT_TRUE(read_window_state_file(dir / "array.json").empty());
}

TEST(WindowStateFile, DamagedRecordsAreLeftOutAndTheRestKept) {
  const json good = window_states_to_json({{"x", kStates.at("main")}})["x"];
  struct Case {
    const char* what;
    const char* key;
    json value;
  };
  const std::vector<Case> cases = {
      {"negative width", "width", -1},         {"width beyond 32 bits", "width", 4294967296ull},
      {"fractional height", "height", 1.5},    {"x as text", "x", "10"},
      {"x beyond 32 bits", "x", 2147483648ll}, {"y below 32 bits", "y", -2147483649ll},
      {"prev_x null", "prev_x", nullptr},      {"maximized as number", "maximized", 1},
      {"visible as text", "visible", "true"},
  };
  for (const auto& c : cases) {
    json file = {{"main", good}, {"broken", good}};
    file["broken"][c.key] = c.value;
    const WindowStates states = window_states_from_json(file);
    EXPECT_EQ(states.count("broken"), 0u) << c.what;
    EXPECT_EQ(states.count("main"), 1u) << c.what;
  }
  json missing = {{"broken", good}};
  missing["broken"].erase("fullscreen");
  EXPECT_TRUE(window_states_from_json(missing).empty());
  EXPECT_TRUE(window_states_from_json(json{{"broken", 5}}).empty());
}
