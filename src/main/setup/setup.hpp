#pragma once
// The set-up step, run once on the event-loop thread when the main window
// exists: the platform backend, window state and shadow, application-data
// folder and the shared browser setting; once the main page has loaded, the
// window watch, tray, import template and the sign-in server's thread.
#include "framework/app.hpp"
#include "core/result.hpp"

#include <filesystem>
#include <string>

namespace velbrook::host {

// Fails with the message of a fatal step; the framework then ends the program
// with kFatalStartUpExitCode.
Result<void> setup_app(framework::App& app);

// A path as the console lines show it: in double quotes, every backslash doubled.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace velbrook::host
