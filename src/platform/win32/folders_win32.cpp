// The Windows known folders: roaming and local application data.
#include "platform/folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace velbrook::platform {

namespace {
// Returns a path only when SHGetKnownFolderPath succeeds and yields one; the buffer goes to
// CoTaskMemFree in every case, failure included, and that function takes null as well.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
  std::optional<std::filesystem::path> out;
  if (SUCCEEDED(hr) && path) out = std::filesystem::path(path);
  CoTaskMemFree(path);
  return out;
}
}  // namespace

// Empty when Windows cannot give the folder.
std::optional<std::filesystem::path> roaming_app_data_base() { return known_folder(FOLDERID_RoamingAppData); }
std::optional<std::filesystem::path> local_app_data_base() { return known_folder(FOLDERID_LocalAppData); }

}  // namespace velbrook::platform
