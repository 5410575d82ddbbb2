// The user's settings file: which keys and values replace the built-in
// settings, and that the host's own uses (HTTP scope, update endpoint) follow.
#include "framework/context.hpp"
#include "framework/user_settings.hpp"
#include "setup/services.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace {

using nlohmann::json;
using velbrook::framework::read_user_settings;

// Each name gets its own directory from test_files::fresh_dir, so the cases never read each
// other's settings.json. The function returns the file's path.
std::filesystem::path write_file(const std::string& name, const std::string& text) {
  const auto dir = test_files::fresh_dir("user-settings", name);
  const auto file = dir / "settings.json";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// Each case writes a file with one key. An accepted value appears unchanged in `accepted` with no
// warning. A refused one is left out and gives exactly one warning that names the key. On this
// table, URL values may use https anywhere and http only to this computer, with no user info and
// no other scheme. The key settings must be non-empty strings without blanks. A non-string value,
// updater_pubkey and any unknown key are refused.
TEST(UserSettings, KeepsOnlySoundValuesOfTheKeysThatMayBeSet) {
  struct Case {
    const char* key;
    json value;
    bool accepted;
  };
  const Case cases[] = {
      {"service_origin", "https://service.example.org", true},
      {"service_origin", "http://127.0.0.1:8080", true},
      {"website", "http://localhost:3000/home", true},
      {"customer_service", "http://[::1]:9000/help", true},
      {"release_site", "http://downloads.example.org", false},  // plain http off this computer
      {"google_auth_endpoint", "ftp://auth.example.org/o", false},
      {"gif_service_url", "nowhere at all", false},
      {"service_origin", "https://user:pw@service.example.org", false},
      {"website", 42, false},
      {"google_client_id", "client-7.apps.example", true},
      {"gif_api_key", "", false},
      {"gif_api_key", "key with blanks", false},
      {"updater_pubkey", "b3RoZXIga2V5", false},  // the signing key is never the user's
      {"no_such_setting", "x", false},
  };
  // The counter gives each case a distinct directory.
  int n = 0;
  for (const auto& c : cases) {
    const auto file = write_file("case" + std::to_string(n++), json{{c.key, c.value}}.dump());
    const auto settings = read_user_settings(file);
    EXPECT_EQ(settings.accepted.contains(c.key), c.accepted) << c.key << " = " << c.value;
    if (c.accepted) EXPECT_EQ(settings.accepted.at(c.key), c.value);
    // Every refusal is reported, and no value reaches the log line.
    ASSERT_EQ(settings.warnings.size(), c.accepted ? 0u : 1u) << c.key << " = " << c.value;
    if (!c.accepted) {
      EXPECT_NE(settings.warnings[0].find(c.key), std::string::npos) << settings.warnings[0];
      // An empty value is skipped because find("") always matches at position 0.
      if (c.value.is_string() && !c.value.get<std::string>().empty())
        EXPECT_EQ(settings.warnings[0].find(c.value.get<std::string>()), std::string::npos) << settings.warnings[0];
    }
  }
}

// A truncated object, an array and an empty file are each refused whole, with one warning. A
// missing file is not an error: nothing is accepted and no warning is given.
TEST(UserSettings, AFileThatIsNoJsonObjectIsRefusedWholeAndAMissingOneSaysNothing) {
  for (const std::string text : {"{ \"service_origin\": ", "[\"https://a.example\"]", ""}) {
    const auto settings = read_user_settings(write_file("broken", text));
    EXPECT_TRUE(settings.accepted.empty()) << text;
    EXPECT_EQ(settings.warnings.size(), 1u) << text;
  }
  const auto missing = read_user_settings(test_files::fresh_dir("user-settings", "missing") / "settings.json");
  EXPECT_TRUE(missing.accepted.empty());
  EXPECT_TRUE(missing.warnings.empty());
}

TEST(UserSettings, TheAppContextUsesTheOverridesButNeverTheUpdateKey) {
  const auto home = test_files::fresh_dir("user-settings", "context");
  const auto folder = home / "tw.kestrune.velbrook";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << json{
      {"service_origin", "https://own-service.example.org"},
      {"release_site", "https://own-releases.example.org"},
      {"updater_pubkey", "b3RoZXIga2V5"},
      {"website", "http://example.org"}}.dump();
  // The old value is copied because the pointer from getenv may be overwritten by the setenv that
  // follows.
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  // The context looks for settings.json in the "tw.kestrune.velbrook" folder under this directory.
  // It is built twice, with the file and after removing it, so the second result gives the
  // built-in values to compare against. The variable is restored before any check runs.
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const auto built_in = velbrook::framework::build_app_context(velbrook::host::built_in_permission_sets());
  std::filesystem::remove(folder / "settings.json");
  const auto plain = velbrook::framework::build_app_context(velbrook::host::built_in_permission_sets());
  if (before)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(built_in.settings.at("service_origin"), "https://own-service.example.org");
  EXPECT_EQ(built_in.settings.at("website"), plain.settings.at("website"));
  EXPECT_EQ(built_in.settings.at("updater_pubkey"), plain.settings.at("updater_pubkey"));
  // user_settings keeps only the two accepted keys. The two warnings are for website and
  // updater_pubkey.
  EXPECT_EQ(built_in.user_settings, (json{{"service_origin", "https://own-service.example.org"},
                                          {"release_site", "https://own-releases.example.org"}}));
  EXPECT_EQ(built_in.settings_warnings.size(), 2u);
  const auto& allow = built_in.capability.http_allow;
  // An accepted service origin is also added to the HTTP allow list.
  EXPECT_NE(std::find(allow.begin(), allow.end(), "https://own-service.example.org"), allow.end());
  // The updater's endpoint is derived from release_site with "/download/win64/latest.json"
  // appended.
  EXPECT_EQ(built_in.plugin_settings.at("updater").at("endpoints").at(0),
            "https://own-releases.example.org/download/win64/latest.json");
  EXPECT_EQ(built_in.plugin_settings.at("updater").at("pubkey"), plain.plugin_settings.at("updater").at("pubkey"));
  EXPECT_TRUE(plain.user_settings.empty());
  EXPECT_TRUE(plain.settings_warnings.empty());
}

}  // namespace

namespace {

// What the file is, not only what it says: a device, a pipe, a file too big,
// NUL bytes and trailing text are refused whole, each with one line.
TEST(UserSettings, OnlyARegularFileOfOneJsonObjectIsRead) {
  const auto dir = test_files::fresh_dir("user-settings", "kinds");
  const auto zero = dir / "zero.json";
  // A symlink to /dev/zero: reading the target would never end, so the check has to look at what
  // the link points to and refuse it as not a regular file.
  std::filesystem::create_symlink("/dev/zero", zero);
  const auto pipe = dir / "pipe.json";
  // A reader that opened this FIFO would wait for a writer; the test expects a refusal with a
  // warning instead.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string valid = json{{"service_origin", "https://a.example"}}.dump();
  // Valid JSON of 1 MiB + 1 byte: padded with blanks inside the object.
  const std::string padded = "{" + std::string(1024 * 1024 + 1 - valid.size(), ' ') + valid.substr(1);
  struct Case {
    std::filesystem::path file;
    std::string says;
  };
  for (const Case& c : {
           Case{zero, "is not a regular file"},
           Case{pipe, "is not a regular file"},
           Case{write_file("big", padded), "is larger than 1 MiB"},
           Case{write_file("nul-after", valid + std::string("\0\0junk", 6)), "is not a JSON object"},
           Case{write_file("nul-inside", "{\"service_origin\": \"https://a.example\"\0}"), "is not a JSON object"},
           Case{write_file("trailing", valid + " {}"), "is not a JSON object"},
       }) {
    const auto settings = read_user_settings(c.file);
    EXPECT_TRUE(settings.accepted.empty()) << c.file;
    ASSERT_EQ(settings.warnings.size(), 1u) << c.file;
    EXPECT_NE(settings.warnings[0].find(c.says), std::string::npos) << settings.warnings[0];
  }
  // One byte less is read.
  const auto fits = read_user_settings(write_file("fits", "{" + padded.substr(2)));
  EXPECT_EQ(fits.accepted, json::parse(valid));
}

// Plain http goes only to this computer: localhost, 127.x.y.z in four
// numbers, [::1]; a name that merely starts like one is elsewhere.
TEST(UserSettings, ThisComputerIsExactlyTheLoopbackAddresses) {
  struct Case {
    std::string address;
    bool accepted;
  };
  for (const Case& c : {
           Case{"http://127.0.0.1:8081", true},
           Case{"http://127.255.3.4/", true},
           Case{"http://LOCALHOST:3000", true},
           Case{"http://[::1]:9000/", true},
           Case{"http://127.0.0.1.evil.example", false},
           Case{"http://127.evil.example/", false},
           Case{"http://localhost.evil.example/", false},
           Case{"http://128.0.0.1/", false},
           Case{"http://[::2]/", false},
           Case{std::string("http://localhost\0@10.77.0.1:8081", 32), false},
           Case{"http://localhost\n.evil.example", false},
           Case{"http://:pw@localhost/", false},
           Case{"https://a.example:99999/", false},
       }) {
    // Each address goes in as service_origin. An accepted one gives no warning; a refused one
    // gives exactly one.
    const auto settings = read_user_settings(write_file("loopback", json{{"service_origin", c.address}}.dump()));
    EXPECT_EQ(settings.accepted.contains("service_origin"), c.accepted) << c.address;
    EXPECT_EQ(settings.warnings.size(), c.accepted ? 0u : 1u) << c.address;
  }
}

TEST(UserSettings, KeyNamesInLogLinesAreEscapedAndCut) {
  const std::string forged = "x\nwarn: forged line\x7f";
  const std::string long_key(200, 'k');
  // nlohmann::json keeps object keys in sorted order, and 'k' sorts before 'x', so the long key's
  // warning comes first.
  const auto settings = read_user_settings(write_file("keys", json{{forged, "v"}, {long_key, "v"}}.dump()));
  ASSERT_EQ(settings.warnings.size(), 2u);
  // No warning may contain a raw newline, carriage return or DEL, so a key cannot start a forged
  // log line.
  for (const auto& line : settings.warnings) EXPECT_EQ(line.find_first_of("\n\r\x7f"), std::string::npos) << line;
  // The keys come in name order: the long one first.
  const auto& cut = settings.warnings[0];
  const auto& escaped = settings.warnings[1];
  EXPECT_NE(escaped.find("`x\\u000Awarn: forged line\\u007F`"), std::string::npos) << escaped;
  // A key is cut to its first 64 characters followed by "...". The next check makes sure no 65th
  // 'k' is shown.
  EXPECT_NE(cut.find("`" + std::string(64, 'k') + "...`"), std::string::npos) << cut;
  EXPECT_EQ(cut.find(std::string(65, 'k')), std::string::npos) << cut;
  // Multi-byte UTF-8 is kept as it is rather than escaped.
  EXPECT_EQ(velbrook::framework::shown_key("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
