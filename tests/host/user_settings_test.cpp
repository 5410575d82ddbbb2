// The user's settings file: which keys and values replace the built-in
// settings, and that the host's own uses (HTTP scope, update endpoint) follow.
#include "framework/context.hpp"
#include "framework/user_settings.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

using nlohmann::json;
using velbrook::framework::read_user_settings;

std::filesystem::path write_file(const std::string& name, const std::string& text) {
  const auto dir = test_files::fresh_dir("user-settings", name);
  const auto file = dir / "settings.json";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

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
      if (c.value.is_string() && !c.value.get<std::string>().empty())
        EXPECT_EQ(settings.warnings[0].find(c.value.get<std::string>()), std::string::npos) << settings.warnings[0];
    }
  }
}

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
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", home.c_str(), 1);
  const auto built_in = velbrook::framework::build_app_context();
  std::filesystem::remove(folder / "settings.json");
  const auto plain = velbrook::framework::build_app_context();
  if (before)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(built_in.settings.at("service_origin"), "https://own-service.example.org");
  EXPECT_EQ(built_in.settings.at("website"), plain.settings.at("website"));
  EXPECT_EQ(built_in.settings.at("updater_pubkey"), plain.settings.at("updater_pubkey"));
  EXPECT_EQ(built_in.user_settings, (json{{"service_origin", "https://own-service.example.org"},
                                          {"release_site", "https://own-releases.example.org"}}));
  EXPECT_EQ(built_in.settings_warnings.size(), 2u);
  const auto& allow = built_in.capability.http_allow;
  EXPECT_NE(std::find(allow.begin(), allow.end(), "https://own-service.example.org"), allow.end());
  EXPECT_EQ(built_in.plugin_settings.at("updater").at("endpoints").at(0),
            "https://own-releases.example.org/download/win64/latest.json");
  EXPECT_EQ(built_in.plugin_settings.at("updater").at("pubkey"), plain.plugin_settings.at("updater").at("pubkey"));
  EXPECT_TRUE(plain.user_settings.empty());
  EXPECT_TRUE(plain.settings_warnings.empty());
}

}  // namespace
