// The host's server thread: port 1430, its events to every window.
#include "auth_server/auth_server.hpp"

#include "framework/app.hpp"

namespace velbrook::auth_server {

void auth_server_thread(framework::App& app, AuthServerRuntime& runtime) {
  AuthServerOptions options;
  options.port = kAuthServerPort;
  options.website = app.context().settings.value("website", std::string());
  options.console = standard_console();
  // App::emit hands the event to every window's bridge and cannot fail itself.
  options.emit = [&app](const std::string& event, const nlohmann::ordered_json& payload) -> Result<void> {
    app.emit(event, payload);
    return {};
  };
  runtime.serve(std::move(options));
}

AuthServerThread::AuthServerThread(framework::App& app)
    : thread_([this, &app] { auth_server_thread(app, runtime_); }) {}

AuthServerThread::~AuthServerThread() { stop(); }

void AuthServerThread::stop() {
  runtime_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace velbrook::auth_server
