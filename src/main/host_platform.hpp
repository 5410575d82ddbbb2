#pragma once
// The running host's side of the portable delivery code: the platform
// backend (made once by the set-up step, kept in the application's shared
// state), the real pauses, standard output, the one delivery lock of the
// process, the identities of the windows handed to the pages with the
// watch on them, and the browser setting.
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
// Records the identity of a window handed to the pages (a recognised or an
// attached chat window) and watches it for the page; a window whose process
// or image cannot be read is not recorded. Any thread.
void remember_window(framework::App& app, std::uint64_t hwnd);
// One line to standard output (not the log service), written whole.
void print_line(const std::string& line);
// The shared BrowserAttachSettings flag; false while none is registered.
bool include_browsers(framework::App& app);

}  // namespace velbrook::host
