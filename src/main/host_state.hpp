#pragma once
// What every feature of the running host shares: the platform backend (made
// once by the set-up step, kept in the application's shared state) and
// standard output.
#include "framework/app.hpp"
#include "platform/platform.hpp"

#include <string>

namespace velbrook::host {

// Makes the platform backend; the set-up step calls it once, on the main
// thread, before any command can run.
void install_host_platform(framework::App& app);
// The backend install_host_platform made; any thread.
platform::Platform& host_platform(framework::App& app);
// One line to standard output (not the log service), written whole.
void print_line(const std::string& line);

}  // namespace velbrook::host
