#pragma once
// The running host's side of the portable delivery code: the platform
// backend (made once by the set-up step, kept in the application's shared
// state), the real pauses, standard output, the one delivery lock of the
// process, and the browser setting.
#include "delivery/delivery.hpp"
#include "framework/app.hpp"

#include <string>

namespace velbrook::host {

// Makes the platform backend; the set-up step calls it once, on the main
// thread, before any command can run.
void install_host_platform(framework::App& app);
// The backend install_host_platform made; any thread.
platform::Platform& host_platform(framework::App& app);
DeliveryEnv host_delivery_env(framework::App& app);
// One line to standard output (not the log service), written whole.
void print_line(const std::string& line);
// The shared BrowserAttachSettings flag; false while none is registered.
bool include_browsers(framework::App& app);

}  // namespace velbrook::host
