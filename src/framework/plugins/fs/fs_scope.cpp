/*
 * Builds the absolute path of a request, resolves it into the form the scope compares, and decides
 * whether it falls inside the scope. Picked files and folders are resolved once, when they are
 * added. Configured folders are resolved again at every check. One mutex guards the picked sets
 * and the folder list, and contains copies the folders out so that it reads the file system
 * without holding the lock.
 */
#include "framework/plugins/fs/fs_scope.hpp"

#include <algorithm>

namespace velbrook::framework {

namespace fs = std::filesystem;

fs::path resolve_for_scope(const fs::path& path) {
  std::error_code ec;
  // weakly_canonical follows links in the part of the path that exists and normalizes the rest; if
  // it fails, a purely lexical form is used, which removes ".." without following any link.
  fs::path out = fs::weakly_canonical(path, ec);
  if (ec) out = path.lexically_normal();
  // "/a/b/" and "/a/b" are the same place.
  while (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
  return out;
}

fs::path resolve_entry_for_scope(const fs::path& path) {
  fs::path lexical = path.lexically_normal();
  while (!lexical.has_filename() && lexical.has_relative_path()) lexical = lexical.parent_path();
  if (!lexical.has_relative_path()) return lexical;  // the root itself
  // Only the parent is resolved, so for /d/link the result is resolved(/d)/link and the link is
  // checked where it lies, not where it points.
  return resolve_for_scope(lexical.parent_path()) / lexical.filename();
}

bool path_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  // Compares whole components: /a/bc against /a/b fails because "bc" differs from "b", while
  // /a/b/c passes.
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator of the folder
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

Result<fs::path> absolute_request_path(const std::string& path, const std::optional<fs::path>& base) {
  if (path.empty()) return fail("expected a non-empty path");
  if (path.find('\0') != std::string::npos) return fail("a path must not contain a NUL character");
  fs::path p(path);
  if (p.is_absolute()) {
    if (base) return fail("expected a relative path together with a base folder");
    return p;
  }
  if (!base) return fail("expected an absolute path");
  return *base / p;
}

FsScope::FsScope(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

void FsScope::allow_file(const fs::path& path) {
  const fs::path resolved = resolve_for_scope(path);
  std::lock_guard lock(mutex_);
  picked_files_.insert(resolved);
}

void FsScope::allow_folder(const fs::path& path) {
  const fs::path resolved = resolve_for_scope(path);
  std::lock_guard lock(mutex_);
  picked_folders_.push_back(resolved);
}

bool FsScope::allows(const fs::path& path) const { return path.is_absolute() && contains(resolve_for_scope(path)); }

bool FsScope::contains(const fs::path& resolved) const {
  if (!resolved.is_absolute()) return false;
  std::vector<fs::path> folders;
  {
    std::lock_guard lock(mutex_);
    if (picked_files_.count(resolved)) return true;
    for (const auto& folder : picked_folders_)
      if (path_within(resolved, folder)) return true;
    folders = folders_;
  }
  // The program's folders may be created (or replaced by links) while it runs.
  return std::any_of(folders.begin(), folders.end(),
                     [&](const fs::path& folder) { return path_within(resolved, resolve_for_scope(folder)); });
}

}  // namespace velbrook::framework
