/*
 * Resolves the program's per-user folders from the platform layer and Qt's standard locations, and
 * maps the base-folder names used by the path and file-system services to paths. resolve fills an
 * AppFolders once for an identifier; all() and named_folder() then read its fields, while the
 * user's folders are asked of Qt on each call.
 */
#include "framework/app_folders.hpp"

#include "platform/folders.hpp"

#include <QStandardPaths>

namespace velbrook::framework {

namespace fs = std::filesystem;

namespace {
// Qt gives an empty string when it cannot determine a location; that becomes none, so a name that
// needs it fails instead of yielding an empty path.
std::optional<fs::path> standard(QStandardPaths::StandardLocation location) {
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) return std::nullopt;
  return fs::path(path.toStdString());
}
}  // namespace

AppFolders AppFolders::resolve(const std::string& identifier) {
  AppFolders f;
  f.config = platform::app_data_dir(identifier);
  // data shares config's folder.
  f.data = f.config;
  f.local_data = platform::local_app_data_dir(identifier);
  // The cache folder is Qt's generic cache location joined with the identifier; it stays unset
  // when Qt finds no such location.
  if (auto cache = standard(QStandardPaths::GenericCacheLocation)) f.cache = *cache / identifier;
  f.log = platform::log_dir(identifier);
  return f;
}

std::vector<fs::path> AppFolders::all() const {
  std::vector<fs::path> out;
  // Unset folders are skipped; duplicates are not removed, so config and data appear as the same
  // path twice.
  for (const auto* folder : {&config, &data, &local_data, &cache, &log})
    if (*folder) out.push_back(**folder);
  return out;
}

bool is_app_folder_name(std::string_view name) {
  return name == "app_config" || name == "app_data" || name == "app_local_data" || name == "app_cache" ||
         name == "app_log";
}

// The app_ names return the resolved fields, which may be unset; any name not listed yields none.
std::optional<fs::path> named_folder(const AppFolders& f, std::string_view name) {
  if (name == "app_config") return f.config;
  if (name == "app_data") return f.data;
  if (name == "app_local_data") return f.local_data;
  if (name == "app_cache") return f.cache;
  if (name == "app_log") return f.log;
  if (name == "home") return standard(QStandardPaths::HomeLocation);
  if (name == "temp") return standard(QStandardPaths::TempLocation);
  if (name == "config") return standard(QStandardPaths::GenericConfigLocation);
  if (name == "data") return standard(QStandardPaths::GenericDataLocation);
  if (name == "cache") return standard(QStandardPaths::GenericCacheLocation);
  if (name == "desktop") return standard(QStandardPaths::DesktopLocation);
  if (name == "document") return standard(QStandardPaths::DocumentsLocation);
  if (name == "download") return standard(QStandardPaths::DownloadLocation);
  if (name == "picture") return standard(QStandardPaths::PicturesLocation);
  if (name == "audio") return standard(QStandardPaths::MusicLocation);
  if (name == "video") return standard(QStandardPaths::MoviesLocation);
  return std::nullopt;
}

}  // namespace velbrook::framework
