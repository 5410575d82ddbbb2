#pragma once
// The program's own per-user folders (config, data, local data, cache, log)
// and the named base folders that the path and file-system services accept.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework {

struct AppFolders {
  std::optional<std::filesystem::path> config;      // roaming application data + identifier
  std::optional<std::filesystem::path> data;        // the same folder: the application-data folder
  std::optional<std::filesystem::path> local_data;  // local application data + identifier
  std::optional<std::filesystem::path> cache;       // the user's cache folder + identifier
  std::optional<std::filesystem::path> log;         // local application data + identifier + "logs"

  static AppFolders resolve(const std::string& identifier);
  // The folders that resolved, in the order above.
  std::vector<std::filesystem::path> all() const;
};

// A named base folder: "app_config", "app_data", "app_local_data",
// "app_cache", "app_log", or one of the user's folders "home", "temp",
// "config", "data", "cache", "desktop", "document", "download", "picture",
// "audio", "video". Fails (none) for an unknown name or a folder that does
// not resolve on this system.
std::optional<std::filesystem::path> named_folder(const AppFolders& folders, std::string_view name);

// True for the names of the program's own folders ("app_config" ...).
bool is_app_folder_name(std::string_view name);

}  // namespace velbrook::framework
