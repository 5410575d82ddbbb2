// The production entry: the server on port 1430, its events to every window.
#include "auth_server/auth_server.hpp"

#include "framework/app.hpp"

namespace velbrook::auth_server {

void auth_server_thread(framework::App& app) {
  AuthServerOptions options;
  options.port = kAuthServerPort;
  options.website = app.context().settings.value("website", std::string());
  options.console = standard_console();
  // App::emit hands the event to every window's bridge and cannot fail itself.
  options.emit = [&app](const std::string& event, const nlohmann::ordered_json& payload) -> Result<void> {
    app.emit(event, payload);
    return {};
  };
  serve_auth_server(std::move(options));
}

}  // namespace velbrook::auth_server
