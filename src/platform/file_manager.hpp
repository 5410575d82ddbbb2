#pragma once
// Showing a file in the system's file manager.
#include "core/result.hpp"

#include <string>

namespace velbrook::platform {

// Opens a file manager window on the folder of `path` with the item selected
// where the file manager supports it. Answers as soon as the request is made
// (the path is not checked); the error is the cause text of a request that
// could not be made at all.
Result<void> show_in_file_manager(const std::string& path);

}  // namespace velbrook::platform
