#pragma once
// Showing an item in its folder: the freedesktop file-manager interface
// (org.freedesktop.FileManager1.ShowItems on the session bus) selects it in
// the user's file manager; when no file manager answers there, the folder
// is opened with the system's handler instead.
#include "core/result.hpp"

#include <functional>
#include <string>

namespace velbrook::framework {

// Event-loop thread only; `done` is called there once, with the outcome.
void reveal_item_in_folder(const std::string& path, std::function<void(Result<void>)> done);

}  // namespace velbrook::framework
