#pragma once
// The user's own settings file (settings.json in the program's configuration
// folder): it may point the program at another compatible service, other
// outside links, or another GIF service and key. Only the keys below may be
// overridden; the update signing key never is.
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework {

inline constexpr std::string_view kUserSettingsFile = "settings.json";

// Keys whose values are addresses: https, or http to a loopback host only.
inline constexpr std::array kAddressSettings = {std::string_view("service_origin"),
                                                std::string_view("website"),
                                                std::string_view("customer_service"),
                                                std::string_view("release_site"),
                                                std::string_view("google_auth_endpoint"),
                                                std::string_view("gif_service_url")};
// Keys whose values are identifiers: a non-empty text without blanks.
inline constexpr std::array kTokenSettings = {std::string_view("google_client_id"), std::string_view("gif_api_key")};

struct UserSettings {
  nlohmann::json accepted = nlohmann::json::object();  // the values that replace the built-in ones
  std::vector<std::string> warnings;                   // one line per refused file or value, for the log
};

// A missing file gives nothing and no warning. A file that is no regular
// file, is larger than 1 MiB, cannot be read, holds a NUL byte or is not one
// JSON object is refused whole; a refused value leaves its built-in value in
// force. Addresses are https, or http to this computer (localhost,
// 127.x.y.z, [::1]), without user names or control characters.
UserSettings read_user_settings(const std::filesystem::path& file);

// A key name as a log line shows it: control characters as \uXXXX, cut
// after 64 characters.
std::string shown_key(std::string_view key);

}  // namespace velbrook::framework
