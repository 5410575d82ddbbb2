// The log service: line layout, start-time rotation and the three targets.
#include "framework/app.hpp"
#include "framework/plugins/log_plugin.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

namespace {

using namespace velbrook::framework;
namespace fs = std::filesystem;
using nlohmann::json;

// std::tm counts years from 1900 and months from 0. For example, (2025, 1, …) becomes tm_year 125
// and tm_mon 0. All other fields stay zero.
std::tm make_tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Binary mode keeps the bytes unchanged; a missing file reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary ofstream truncates any existing file and closes it at the end of the statement.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file of `size` bytes that starts with `head` (sparse, so it is cheap).
void make_file_of_size(const fs::path& path, std::uintmax_t size, const std::string& head = "first line\n") {
  // resize_file extends the file with zero bytes after `head`. A size below the head's length cuts
  // the head short, and size 0 with an empty head gives an empty file.
  write_file(path, head);
  fs::resize_file(path, size);
}

// Sorted so that comparisons do not depend on directory order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/velbrook-log-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in `pattern` in place, and the resulting name is copied into
    // path_ at once.
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The last case shows that critical is written as ERROR, like err, and that an empty message still
// leaves the space after the target.
TEST(LogLine, HasDateTimeLevelTargetAndMessage) {
  struct Case {
    std::tm time;
    spdlog::level::level_enum level;
    const char* target;
    const char* message;
    const char* line;
  };
  const Case cases[] = {
      {make_tm(2025, 1, 31, 9, 5, 7), spdlog::level::info, "velbrook", "started",
       "[2025-01-31][09:05:07][INFO][velbrook] started"},
      {make_tm(1999, 12, 1, 23, 59, 59), spdlog::level::warn, "webview", "careful",
       "[1999-12-01][23:59:59][WARN][webview] careful"},
      {make_tm(2025, 6, 15, 0, 0, 0), spdlog::level::err, "velbrook", "Failed to set foreground window",
       "[2025-06-15][00:00:00][ERROR][velbrook] Failed to set foreground window"},
      {make_tm(2025, 6, 15, 12, 30, 1), spdlog::level::critical, "x", "", "[2025-06-15][12:30:01][ERROR][x] "},
  };
  // format_log_line builds the line from the given broken-down time, with no time-zone conversion.
  for (const auto& c : cases) EXPECT_EQ(format_log_line(c.time, c.level, c.target, c.message), c.line);
}

// The limit is 10'485'760 bytes (10 MiB). A file of exactly that size stays where it is, one byte
// more is moved, and 31'457'280 is 30 MiB.
TEST(LogRotation, MovesOnlyAFileLargerThanTheLimit) {
  struct Case {
    std::uintmax_t size;
    bool rotated;
  };
  const Case cases[] = {{0, false},          {1, false},         {10'485'759, false},
                        {10'485'760, false}, {10'485'761, true}, {31'457'280, true}};
  const std::tm when = make_tm(2025, 1, 31, 9, 5, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    // Only an empty file gets an empty head, so it really is 0 bytes; every other size starts with
    // "x".
    make_file_of_size(dir.path() / "velbrook.log", c.size, c.size ? "x" : "");
    // The result is ok with the new path when the file was moved, and ok with no value when it was
    // left alone.
    const auto result = rotate_log_file(dir.path(), "velbrook", when);
    ASSERT_TRUE(result.ok()) << result.error();
    if (c.rotated) {
      ASSERT_TRUE(result.value().has_value());
      // The dated name is the base name, "_", the date, "_", and the time with dashes instead of
      // colons, then ".log".
      EXPECT_EQ(*result.value(), dir.path() / "velbrook_2025-01-31_09-05-07.log");
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"velbrook_2025-01-31_09-05-07.log"});
      // The dated file keeps the full size, and no velbrook.log remains after the move.
      EXPECT_EQ(fs::file_size(dir.path() / "velbrook_2025-01-31_09-05-07.log"), c.size);
    } else {
      EXPECT_FALSE(result.value().has_value());
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"velbrook.log"});
      EXPECT_EQ(fs::file_size(dir.path() / "velbrook.log"), c.size);
    }
  }
}

TEST(LogRotation, NoFileIsNothingToDo) {
  TempDir dir;
  const auto result = rotate_log_file(dir.path(), "velbrook", make_tm(2025, 1, 31, 9, 5, 7));
  ASSERT_TRUE(result.ok());
  // A missing log file is not an error, and no file is created.
  EXPECT_FALSE(result.value().has_value());
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// When the dated name is already taken, that file gets ".bak" appended before the move. Dated
// files with other stamps are left alone.
TEST(LogRotation, AnExistingDatedFileIsKeptAsBak) {
  TempDir dir;
  write_file(dir.path() / "velbrook_2025-01-31_09-05-07.log", "the earlier rotation\n");
  write_file(dir.path() / "velbrook_2024-12-24_18-00-00.log", "an older rotation\n");
  make_file_of_size(dir.path() / "velbrook.log", 10'485'761, "the big one\n");

  const auto result = rotate_log_file(dir.path(), "velbrook", make_tm(2025, 1, 31, 9, 5, 7));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"velbrook_2024-12-24_18-00-00.log", "velbrook_2025-01-31_09-05-07.log",
                                      "velbrook_2025-01-31_09-05-07.log.bak"}));
  EXPECT_EQ(read_file(dir.path() / "velbrook_2025-01-31_09-05-07.log.bak"), "the earlier rotation\n");
  EXPECT_EQ(read_file(dir.path() / "velbrook_2024-12-24_18-00-00.log"), "an older rotation\n");
  EXPECT_EQ(fs::file_size(dir.path() / "velbrook_2025-01-31_09-05-07.log"), 10'485'761u);
  // The first 12 bytes are the head written into the big file, which shows that the new dated file
  // is the former velbrook.log.
  EXPECT_EQ(read_file(dir.path() / "velbrook_2025-01-31_09-05-07.log").substr(0, 12), "the big one\n");
}

// The service as the host starts it: the log folder under XDG_DATA_HOME and
// the three targets (standard output, the pages, the file).
class LogServiceTest : public ::testing::Test {
 protected:
  // QCoreApplication keeps references to argc and argv, so both are static and outlive it.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "log_test";
    static char* argv[] = {name, nullptr};
    // Another suite in the same program may have created the application already, and only one may
    // exist per process.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    // The log folder becomes XDG_DATA_HOME/identifier/logs, as in log_dir().
    setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    // Local time far from UTC, so that a UTC stamp would show.
    setenv("TZ", "XST-05:30", 1);
    // POSIX TZ signs are inverted: "XST-05:30" is five and a half hours ahead of UTC. tzset makes
    // localtime_r use it.
    tzset();
    AppContext ctx;
    ctx.identifier = "tw.kestrune.velbrook";
    app_ = std::make_unique<App>(ctx, plugins_);
    app_->listen("log://log", [this](const nlohmann::ordered_json& payload) { page_events_.push_back(payload); });
  }

  void TearDown() override {
    plugin_.stop(*app_);
    // Puts a plain spdlog logger in place of the plugin's, so later tests do not write through
    // sinks that point into this test's temporary folder.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test"));
    app_.reset();
    unsetenv("TZ");
    // Calling tzset again after unsetenv puts the process back on the system's time zone.
    tzset();
  }

  fs::path log_dir() const { return home_.path() / "tw.kestrune.velbrook" / "logs"; }

  // Runs `body` with standard output captured; returns what it printed.
  template <class F>
  std::string captured_stdout(F body) {
    ::testing::internal::CaptureStdout();
    body();
    // Flushes stdout so that buffered output has reached the capture before it is read back.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  // Declared first, so it is destroyed last, after app_ and plugin_ are gone.
  TempDir home_;
  PluginRegistry plugins_;
  std::unique_ptr<App> app_;
  // "velbrook" is both the file's base name (velbrook.log) and the target written in each line.
  LogPlugin plugin_{"velbrook"};
  std::vector<json> page_events_;
};

// Formats a time like the first 22 characters of a log line: 12 for "[YYYY-MM-DD]" and 10 for
// "[HH:MM:SS]".
std::string stamp_of(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "[%Y-%m-%d][%H:%M:%S]", &local);
  return text;
}

// Debug and trace fall below the level filter, so they reach no target, while info reaches all
// three once each.
TEST_F(LogServiceTest, InfoReachesAllThreeTargetsAndDebugNone) {
  std::time_t before = 0, after = 0;
  const std::string out = captured_stdout([&] {
    plugin_.start(*app_);
    before = std::time(nullptr);
    spdlog::debug("a debug record");
    spdlog::trace("a trace record");
    spdlog::info("an info record");
    after = std::time(nullptr);
  });

  // The whole capture must be this single line, so any debug or trace output fails the match.
  const std::regex layout(R"(^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[INFO\]\[velbrook\] an info record\n$)");
  EXPECT_TRUE(std::regex_match(out, layout)) << out;
  const std::string file = read_file(log_dir() / "velbrook.log");
  // The file receives exactly the bytes printed to standard output.
  EXPECT_EQ(file, out);
  ASSERT_EQ(page_events_.size(), 1u);
  // The pages get the line without its trailing newline, with info as level 3.
  EXPECT_EQ(page_events_[0]["message"], out.substr(0, out.size() - 1));
  EXPECT_EQ(page_events_[0]["level"], 3);

  // Stamped in local time.
  const std::string stamp = out.substr(0, 22);
  // Either stamp is accepted, because the clock may tick to the next second while the record is
  // being written.
  EXPECT_TRUE(stamp == stamp_of(before) || stamp == stamp_of(after)) << stamp << " vs " << stamp_of(before);
}

// Page records arrive through invoke with numeric levels. 1 and 2 are dropped like trace and
// debug; 4 and 5 appear as WARN and ERROR under the target "webview".
TEST_F(LogServiceTest, PageRecordsPassTheSameLevelFilter) {
  plugin_.start(*app_);
  const auto page_log = [&](int level, const char* message) {
    Invocation inv;
    inv.name = "plugin:log|log";
    inv.args = json{{"level", level}, {"message", message}};
    bool ok = false;
    inv.reply = Reply([&](bool o, const std::string&) { ok = o; });
    // invoke reports that the log plugin took the "log" command, and the reply must say ok even
    // when the record is dropped.
    EXPECT_TRUE(plugin_.invoke(*app_, "log", inv));
    EXPECT_TRUE(ok);
  };
  const std::string out = captured_stdout([&] {
    page_log(1, "page trace");
    page_log(2, "page debug");
    // Longer than the small-string buffer, so a text that dies early shows.
    page_log(4, "page warning: the phrase list could not be loaded from the service");
    page_log(5, "page error");
  });
  const std::regex layout(
      R"(^\[[^\]]+\]\[[^\]]+\]\[WARN\]\[webview\] page warning: the phrase list could not be loaded from the service\n\[[^\]]+\]\[[^\]]+\]\[ERROR\]\[webview\] page error\n$)");
  EXPECT_TRUE(std::regex_match(out, layout)) << out;
  EXPECT_EQ(read_file(log_dir() / "velbrook.log"), out);
  ASSERT_EQ(page_events_.size(), 2u);
  EXPECT_EQ(page_events_[0]["level"], 4);
  // The page event keeps the level number that the page sent.
  EXPECT_EQ(page_events_[1]["level"], 5);
}

// start moves the over-size file aside before opening the log, so the new velbrook.log begins with
// this run's records alone.
TEST_F(LogServiceTest, StartMovesAnOverSizeFileAsideAndBeginsANewOne) {
  fs::create_directories(log_dir());
  make_file_of_size(log_dir() / "velbrook.log", 10'485'761, "yesterday\n");
  captured_stdout([&] {
    plugin_.start(*app_);
    spdlog::info("today");
  });

  std::vector<std::string> rotated;
  // The stamp comes from the start time, which the test does not control, so any dated name is
  // accepted.
  const std::regex dated(R"(velbrook_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)");
  for (const auto& name : names_in(log_dir()))
    if (std::regex_match(name, dated)) rotated.push_back(name);
  ASSERT_EQ(rotated.size(), 1u) << ::testing::PrintToString(names_in(log_dir()));
  EXPECT_EQ(fs::file_size(log_dir() / rotated[0]), 10'485'761u);
  EXPECT_EQ(read_file(log_dir() / rotated[0]).substr(0, 10), "yesterday\n");
  const std::string fresh = read_file(log_dir() / "velbrook.log");
  EXPECT_NE(fresh.find("[INFO][velbrook] today\n"), std::string::npos);
  EXPECT_EQ(fresh.find("yesterday"), std::string::npos);
}

// A file of exactly the limit is not moved; new records are appended after its existing 10 MiB.
TEST_F(LogServiceTest, AFileOfExactlyTheLimitIsWrittenOn) {
  fs::create_directories(log_dir());
  make_file_of_size(log_dir() / "velbrook.log", 10'485'760, "kept\n");
  captured_stdout([&] {
    plugin_.start(*app_);
    spdlog::info("appended");
  });
  EXPECT_EQ(names_in(log_dir()), std::vector<std::string>{"velbrook.log"});
  const std::string file = read_file(log_dir() / "velbrook.log");
  EXPECT_EQ(file.substr(0, 5), "kept\n");
  EXPECT_GT(file.size(), 10'485'760u);
  // The search starts at offset 10'485'760, so the line must come after the old content.
  EXPECT_NE(file.find("[INFO][velbrook] appended\n", 10'485'760), std::string::npos);
}

}  // namespace
