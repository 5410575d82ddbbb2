#pragma once
// The sign-in callback server: HTTP/1.1 on 127.0.0.1, port 1430, on a thread
// and an asynchronous runtime of its own. It is started once and serves until
// the process ends; a failed bind ends only its thread.
#include "framework/asio_prelude.hpp"

#include "auth_server/auth_routes.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <string>

namespace velbrook::framework {
class App;
}

namespace velbrook::auth_server {

constexpr std::uint16_t kAuthServerPort = 1430;

struct AuthServerOptions {
  std::uint16_t port = kAuthServerPort;  // 0 binds a free port (tests); the listening line names the bound one
  EventSink emit;
  Console console;
  std::string website;
};

// Lines straight to standard output and standard error, bypassing the log.
Console standard_console();

// Binds 127.0.0.1:<port> (no address reuse, backlog 1024), writes the listening
// line and serves. Comes back only with the error of a failed bind, or when the
// runtime is stopped.
asio::awaitable<Result<void>> start_auth_server(AuthServerOptions options);

// start_auth_server, writing "Failed to start auth server: <cause>" when it fails.
asio::awaitable<void> auth_server_task(AuthServerOptions options);

// Runs auth_server_task on `runtime` with `workers` threads, the calling one
// included, and returns when the task has ended or the runtime was stopped.
void run_auth_server(asio::io_context& runtime, AuthServerOptions options, unsigned workers);

// Builds a runtime of its own with one worker thread per processor (the calling
// thread is one of them) and runs the server on it, blocking the calling thread. A runtime that cannot be built is reported on
// standard error through `options.console`.
void serve_auth_server(AuthServerOptions options);

// The body of the server thread that the set-up step starts and detaches: port
// 1430, events through app.emit to every window, the pages' site from the
// built-in settings. `app` must outlive the thread (it lives as long as the process).
void auth_server_thread(framework::App& app);

}  // namespace velbrook::auth_server
