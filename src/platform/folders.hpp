#pragma once
// The per-user folders of the program. Each backend maps them to its
// platform's known folders: XDG base directories here, the roaming and local
// application-data known folders on Windows.
#include <filesystem>
#include <optional>
#include <string>

namespace velbrook::platform {

// The roaming application-data base ($XDG_CONFIG_HOME, default ~/.config).
std::optional<std::filesystem::path> roaming_app_data_base();
// The local application-data base ($XDG_DATA_HOME, default ~/.local/share).
std::optional<std::filesystem::path> local_app_data_base();

// The program's folders, each the base followed by the identifier.
std::optional<std::filesystem::path> app_data_dir(const std::string& identifier);        // roaming
std::optional<std::filesystem::path> local_app_data_dir(const std::string& identifier);  // local
std::optional<std::filesystem::path> log_dir(const std::string& identifier);             // local + "logs"
// The web profile's storage: the pages' local storage and library database.
std::optional<std::filesystem::path> web_storage_dir(const std::string& identifier);  // local + "webview"

}  // namespace velbrook::platform
