#pragma once
// The sign-in callback server: HTTP/1.1 on 127.0.0.1, port 1430, on a thread
// and a one-thread asynchronous runtime of its own. It is started once and
// serves until the application shuts down; a failed bind ends only its thread.
#include "framework/asio_prelude.hpp"

#include "auth_server/auth_routes.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

// A runtime of the server's own with one thread, the one that calls serve().
class AuthServerRuntime {
 public:
  // Builds the runtime, runs the server on it until the server ends or
  // stop() is called, then drops it; blocks the calling thread. A runtime
  // that cannot be built is reported on standard error through
  // `options.console`.
  void serve(AuthServerOptions options);
  // Any thread: serve() returns soon, or at once when it is called later.
  void stop();

 private:
  std::mutex mutex_;
  asio::io_context* running_ = nullptr;
  bool stopped_ = false;
};

// AuthServerRuntime::serve on a runtime that nobody stops.
void serve_auth_server(AuthServerOptions options);

// The body of the server thread: port 1430, events through app.emit to every
// window, the pages' site from the built-in settings.
void auth_server_thread(framework::App& app, AuthServerRuntime& runtime);

// The server thread of the host: the set-up step starts it; stop() (the
// application's shutdown) ends the server and joins the thread, before the
// Qt objects that its events are posted to are destroyed.
class AuthServerThread {
 public:
  // Throws std::system_error when the thread cannot be started.
  explicit AuthServerThread(framework::App& app);
  ~AuthServerThread();
  AuthServerThread(const AuthServerThread&) = delete;
  AuthServerThread& operator=(const AuthServerThread&) = delete;
  void stop();

 private:
  AuthServerRuntime runtime_;
  std::thread thread_;
};

}  // namespace velbrook::auth_server
