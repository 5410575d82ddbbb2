// XDG base directories for the program's folders.
#include "platform/folders.hpp"

#include <cstdlib>

namespace velbrook::platform {

namespace {
// Uses the variable's value when it is set, non-empty and absolute; otherwise joins HOME with the
// given relative part, so with HOME=/home/u and ".config" the result is /home/u/.config.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && *value && std::filesystem::path(value).is_absolute())
    return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  // Without HOME there is no folder at all, and callers get nullopt.
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / fallback_under_home;
}
}  // namespace

std::optional<std::filesystem::path> roaming_app_data_base() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> local_app_data_base() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

}  // namespace velbrook::platform
