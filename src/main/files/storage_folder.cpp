#include "main/files/storage_folder.hpp"

#include <QStorageInfo>
#include <QString>
#include <QTemporaryFile>

namespace velbrook::host {

namespace fs = std::filesystem;

namespace {

fs::path nearest_existing(fs::path folder) {
  std::error_code ec;
  while (!fs::is_directory(folder, ec) && folder.has_parent_path() && folder.parent_path() != folder)
    folder = folder.parent_path();
  return folder;
}

// Permission bits do not say it for root or a read-only mount: making a file
// there does.
bool can_make_a_file_in(const fs::path& folder) {
  QTemporaryFile probe(QString::fromStdString((folder / ".write-probe-XXXXXX").string()));
  return probe.open();
}

}  // namespace

StorageFolderState storage_folder_state(const fs::path& folder) {
  const fs::path existing = nearest_existing(folder);
  StorageFolderState state;
  QStorageInfo storage(QString::fromStdString(existing.string()));
  if (storage.isValid()) state.free_bytes = static_cast<std::uint64_t>(storage.bytesAvailable());
  state.writable = can_make_a_file_in(existing);
  return state;
}

}  // namespace velbrook::host
