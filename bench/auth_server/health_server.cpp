// The sign-in callback server alone, for load measurements: serves on
// 127.0.0.1:<port> (0 = a free port, named in the listening line) with an event
// sink that drops every event.
#include "auth_server/auth_server.hpp"

#include <cstdlib>

int main(int argc, char** argv) {
  using namespace velbrook;
  auth_server::AuthServerOptions options;
  options.port = static_cast<std::uint16_t>(argc > 1 ? std::atoi(argv[1]) : 0);
  options.console = auth_server::standard_console();
  options.website = "https://velbrook.app";
  options.emit = [](const std::string&, const nlohmann::ordered_json&) -> Result<void> { return {}; };
  auth_server::serve_auth_server(std::move(options));
  return 1;  // only a failed start comes back
}
