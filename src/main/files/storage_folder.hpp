#pragma once
// What the file system says about the folder the web profile keeps the
// library in: the space left for it and whether a file can be made there.
// The pages ask when a local write failed with an error that names no cause,
// and at start-up when no sign-in was found in local storage.
#include <cstdint>
#include <filesystem>

namespace velbrook::host {

struct StorageFolderState {
  std::uint64_t free_bytes = 0;
  bool writable = false;
};

// A folder that does not exist yet is judged by the nearest folder above it
// that does, where it would be made.
StorageFolderState storage_folder_state(const std::filesystem::path& folder);

}  // namespace velbrook::host
