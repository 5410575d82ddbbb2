#include "auth_server/auth_server.hpp"

#include "auth_server/auth_connection.hpp"
#include "auth_server/auth_router.hpp"
#include "platform/os_info.hpp"
#include "platform/system_files.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace velbrook::auth_server {
namespace {

namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr int kListenBacklog = 1024;
constexpr std::chrono::seconds kAcceptRetryPause{1};

void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Refused, aborted and reset connections are dropped and the next accept follows at once.
bool is_connection_failure(const boost::system::error_code& error) {
  return error == asio::error::connection_refused || error == asio::error::connection_aborted ||
         error == asio::error::connection_reset;
}

// A program the host starts (the browser for a sign-in, the host itself on a
// restart) must not inherit the server's sockets: a browser that keeps the
// listening socket open holds the port after the host has quit, and the next
// start cannot bind it.
template <typename Socket>
void keep_from_child_processes(Socket& socket) {
  platform::keep_from_child_processes(static_cast<std::uintptr_t>(socket.native_handle()));
}

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const AuthRouter> router) {
  beast::tcp_stream stream(std::move(socket));
  co_await serve_requests(stream, *router);
  boost::system::error_code error;
  stream.socket().shutdown(tcp::socket::shutdown_send, error);
}

Result<void> bind_listener(tcp::acceptor& acceptor, std::uint16_t port) {
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  boost::system::error_code error;
  acceptor.open(endpoint.protocol(), error);
  if (!error) keep_from_child_processes(acceptor);
  // A connection the server closed first sits in TIME_WAIT for a minute after
  // the program ends; without SO_REUSEADDR a start within that minute could
  // not bind. On POSIX systems the option still refuses the port while any
  // program listens on it. On Windows it would let another program take a
  // port in use, and a closed connection does not hold the port there.
  if (!error && !platform::kWindows) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(kListenBacklog, error);
  if (error) return fail(error.message());
  return {};
}

}  // namespace

Console standard_console() {
  return {[](std::string_view line) { write_line(stdout, line); },
          [](std::string_view line) { write_line(stderr, line); }};
}

asio::awaitable<Result<void>> start_auth_server(AuthServerOptions options) {
  auto router = build_auth_router(options.emit, options.console, options.website);

  auto executor = co_await asio::this_coro::executor;
  tcp::acceptor acceptor(executor);
  if (auto bound = bind_listener(acceptor, options.port); !bound) co_return bound;
  options.console.out("Auth callback server listening on http://127.0.0.1:" +
                      std::to_string(acceptor.local_endpoint().port()));

  asio::steady_timer pause(executor);
  boost::system::error_code error;
  for (;;) {
    // Each connection gets a strand of its own on the runtime's workers.
    tcp::socket socket(asio::make_strand(acceptor.get_executor()));
    co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::operation_aborted) co_return Result<void>{};
    if (error) {
      if (is_connection_failure(error)) continue;
      pause.expires_after(kAcceptRetryPause);  // e.g. out of file descriptors
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
      continue;
    }
    keep_from_child_processes(socket);
    auto connection_executor = socket.get_executor();
    asio::co_spawn(connection_executor, serve_connection(std::move(socket), router), asio::detached);
  }
}

asio::awaitable<void> auth_server_task(AuthServerOptions options) {
  Console console = options.console;
  Result<void> started = co_await start_auth_server(std::move(options));
  if (!started) console.err("Failed to start auth server: " + started.error());
}

void run_auth_server(asio::io_context& runtime, AuthServerOptions options, unsigned workers) {
  // The helpers wait for work under the guard, so a helper that cannot be
  // started leaves nothing running behind.
  auto guard = asio::make_work_guard(runtime);
  std::vector<std::thread> helpers;
  try {
    for (unsigned i = 1; i < workers; ++i) helpers.emplace_back([&runtime] { runtime.run(); });
  } catch (const std::exception& error) {
    guard.reset();
    for (auto& helper : helpers) helper.join();
    options.console.err(std::string("Failed to create the auth server's runtime: ") + error.what());
    return;
  }
  // Not on a strand: the accept loop's operations follow one another, and the
  // connections' strands made from its executor must not nest inside one.
  asio::co_spawn(runtime.get_executor(), auth_server_task(std::move(options)), asio::detached);
  guard.reset();  // from here on the server's own work keeps the runtime alive
  runtime.run();
  for (auto& helper : helpers) helper.join();
}

void AuthServerRuntime::serve(AuthServerOptions options) {
  std::unique_ptr<asio::io_context> runtime;
  try {
    runtime = std::make_unique<asio::io_context>(1);
  } catch (const std::exception& error) {
    options.console.err(std::string("Failed to create the auth server's runtime: ") + error.what());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    running_ = runtime.get();
  }
  run_auth_server(*runtime, std::move(options), 1);
  std::lock_guard lock(mutex_);
  running_ = nullptr;
}

void AuthServerRuntime::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  if (running_) running_->stop();
}

void serve_auth_server(AuthServerOptions options) {
  AuthServerRuntime runtime;
  runtime.serve(std::move(options));
}

}  // namespace velbrook::auth_server
