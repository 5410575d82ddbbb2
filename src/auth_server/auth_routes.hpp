#pragma once
// The handlers of the sign-in server's three routes: "/health", and the two
// sign-in routes that relay a browser's visit to the pages as an event.
#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace velbrook::auth_server {

// Emits an event with its payload to every window; an error carries its text.
using EventSink = std::function<Result<void>(const std::string& event, const nlohmann::ordered_json& payload)>;

// Writes one console line (without its line end) to standard output or error.
struct Console {
  std::function<void(std::string_view line)> out;
  std::function<void(std::string_view line)> err;
};

// What the routes share; built once with the router, never changed afterwards.
struct AuthRouteState {
  EventSink emit;
  Console console;
  std::string website;       // opened by the pages' button
  std::string success_page;  // the same bytes for every complete callback
};

// A handler's answer before the server's own headers are added. An empty
// content type means no content-type header.
struct RouteAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

struct AuthSuccessPayload {
  std::string access_token;
  std::string refresh_token;
  std::string provider;
};

struct AuthErrorPayload {
  std::string message;
  std::string provider;
};

// The payloads as JSON objects with their keys in this order.
nlohmann::ordered_json auth_success_payload_json(const AuthSuccessPayload& payload);
nlohmann::ordered_json auth_error_payload_json(const AuthErrorPayload& payload);

// {"status":"ok","service":"auth-callback-server"}
RouteAnswer handle_health();
// `query` is the text after the target's first "?" (empty without one).
RouteAnswer handle_auth_callback(std::string_view query, const AuthRouteState& state);
RouteAnswer handle_auth_error(std::string_view query, const AuthRouteState& state);
// An error route's request too long to be read whole: "auth-error" with an
// empty message (the sign-in dialog then says it in the user's language) and
// the provider, when `query` (as far as it was read) names one.
void relay_unreadable_auth_error(std::string_view query, const AuthRouteState& state);

}  // namespace velbrook::auth_server
