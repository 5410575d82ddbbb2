/*
 * Builds the program's per-user folders by appending the identifier to a base folder the backend
 * reports. The log and web storage folders sit inside the local one. When a base cannot be found,
 * each result is none, and so are the results built on it.
 */
#include "platform/folders.hpp"

namespace velbrook::platform {

std::optional<std::filesystem::path> app_data_dir(const std::string& identifier) {
  auto base = roaming_app_data_base();
  if (!base) return std::nullopt;
  return *base / identifier;
}

std::optional<std::filesystem::path> local_app_data_dir(const std::string& identifier) {
  auto base = local_app_data_base();
  if (!base) return std::nullopt;
  return *base / identifier;
}

std::optional<std::filesystem::path> log_dir(const std::string& identifier) {
  auto dir = local_app_data_dir(identifier);
  if (!dir) return std::nullopt;
  return *dir / "logs";
}

std::optional<std::filesystem::path> web_storage_dir(const std::string& identifier) {
  auto dir = local_app_data_dir(identifier);
  if (!dir) return std::nullopt;
  return *dir / "webview";
}

}  // namespace velbrook::platform
