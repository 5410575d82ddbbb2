#pragma once
// Where the file-system service may act: inside the program's own folders
// and on the paths that the user picked in an open or save dialog of this
// run. Paths are compared after resolving symbolic links and "..", so a link
// or a relative step never leads out of the scope. Shared between the
// dialog service (which adds picked paths) and the file-system service; safe
// to use from any thread.
#include "core/result.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velbrook::framework {

class FsScope {
 public:
  explicit FsScope(std::vector<std::filesystem::path> folders);

  // A file the user picked: that file alone joins the scope.
  void allow_file(const std::filesystem::path& path);
  // A folder the user picked: the folder and everything under it join.
  void allow_folder(const std::filesystem::path& path);

  // True when the absolute `path`, once resolved, lies inside the scope.
  bool allows(const std::filesystem::path& path) const;
  // The same for a path resolved already (resolve_for_scope / resolve_entry_for_scope).
  bool contains(const std::filesystem::path& resolved) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;         // as configured; resolved at each check
  std::set<std::filesystem::path> picked_files_;       // resolved
  std::vector<std::filesystem::path> picked_folders_;  // resolved
};

// The absolute form of `path` with symbolic links of its existing part
// resolved and ".", ".." and a trailing separator removed. Reads the file
// system, changes nothing.
std::filesystem::path resolve_for_scope(const std::filesystem::path& path);

// The same, except that a link in the last component is not followed: the
// directory entry itself, as removing it would touch it.
std::filesystem::path resolve_entry_for_scope(const std::filesystem::path& path);

// True when `path` is `folder` or lies under it (whole components compared).
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// Turns a page's path into an absolute one: an absolute `path` as it is, a
// relative one joined to `base` (when given). Fails with the cause for an
// empty path, a NUL character, or a relative path without a base.
Result<std::filesystem::path> absolute_request_path(const std::string& path,
                                                    const std::optional<std::filesystem::path>& base);

}  // namespace velbrook::framework
