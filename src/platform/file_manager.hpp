#pragma once
// Showing a file in the system's file manager.
#include "core/result.hpp"

#include <functional>
#include <string>

namespace velbrook::platform {

// Opens a file manager window on the folder of `path` with the item selected
// where the file manager supports it; the path is not checked. Main thread
// only: `done` is called there once, as soon as the request has been made,
// with the cause text of a request that could not be made at all.
void show_in_file_manager(const std::string& path, std::function<void(Result<void>)> done);

}  // namespace velbrook::platform
