// The sign-in server's reading and routing of whole requests, keep-alive
// ones included, taken from bytes in memory by the same connection code as a
// socket's. Beyond surviving any bytes: every answer is an HTTP/1 response,
// every event is one of the two sign-in events with its keys, and the console
// line of a callback shows no token.
#include "fuzz_check.hpp"

#include "auth_server/auth_connection.hpp"

#include <boost/beast/_experimental/test/stream.hpp>

#include <vector>

namespace {

using namespace velbrook;
using namespace velbrook::auth_server;

struct Observed {
  std::vector<std::string> lines;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
};

void check_event(const std::string& name, const nlohmann::ordered_json& payload) {
  FUZZ_CHECK(payload.is_object());
  if (name == "auth-success") {
    FUZZ_CHECK(payload.size() == 3 && payload.contains("access_token") && payload.contains("refresh_token") &&
               payload.contains("provider"));
  } else {
    FUZZ_CHECK(name == "auth-error");
    FUZZ_CHECK(payload.size() == 2 && payload.contains("message") && payload.contains("provider"));
  }
}

// Reads `piece` off the front of `text`.
bool take(std::string_view& text, std::string_view piece) {
  if (text.substr(0, piece.size()) != piece) return false;
  text.remove_prefix(piece.size());
  return true;
}

// A callback's console line shows whether each token came, never its value.
void check_console(const Observed& seen) {
  for (std::string_view line : seen.lines) {
    if (!take(line, "Auth callback received: AuthCallbackQuery {token: ")) continue;
    FUZZ_CHECK(take(line, "Some(<redacted>)") || take(line, "None"));
    FUZZ_CHECK(take(line, ", refresh: "));
    FUZZ_CHECK(take(line, "Some(<redacted>)") || take(line, "None"));
    FUZZ_CHECK(take(line, ", provider: "));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Observed seen;
  const auto router = build_auth_router(
      [&seen](const std::string& event, const nlohmann::ordered_json& payload) -> Result<void> {
        seen.events.emplace_back(event, payload);
        return {};
      },
      Console{[&seen](std::string_view line) { seen.lines.emplace_back(line); },
              [&seen](std::string_view line) { seen.lines.emplace_back(line); }},
      "https://velbrook.example");

  asio::io_context io;
  boost::beast::test::stream server(io), client(io);
  server.connect(client);
  const auto input = fuzz::as_text(data, size);
  server.append({input.data(), input.size()});
  bool done = false;
  asio::co_spawn(io, serve_requests(server, *router), [&done](std::exception_ptr) { done = true; });
  io.poll();
  // Everything sent has been read: the peer closes its side.
  server.close_remote();
  io.run();
  FUZZ_CHECK(done);

  const auto answers = client.str();
  FUZZ_CHECK(answers.empty() || answers.rfind("HTTP/1.", 0) == 0);
  for (const auto& [name, payload] : seen.events) check_event(name, payload);
  check_console(seen);
  return 0;
}
