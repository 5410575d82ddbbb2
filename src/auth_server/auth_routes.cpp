/*
 * Builds the answers of the sign-in server's routes. The health route gives a fixed JSON body. The
 * callback and error handlers parse their query, log what arrived, emit an event through the
 * shared state's sink, and answer with a page. A query that will not parse gets a 400, and a sink
 * error gets a 500. relay_unreadable_auth_error emits the error event without building any answer,
 * taking only the provider from the part of the query that was read.
 */
#include "auth_server/auth_routes.hpp"

#include "auth_server/auth_pages.hpp"
#include "auth_server/auth_query.hpp"

namespace velbrook::auth_server {
namespace {

// The provider named in an error event when the query names none.
constexpr std::string_view kDefaultProvider = "unknown";

RouteAnswer query_error_answer(const std::string& error) {
  return {400, "text/plain; charset=utf-8", "Failed to deserialize query string: " + error};
}

RouteAnswer empty_answer(int status) { return {status, {}, {}}; }

RouteAnswer html_answer(std::string page) { return {200, "text/html; charset=utf-8", std::move(page)}; }

}  // namespace

// ordered_json keeps insertion order, so the dumped keys come out in the order they are set here.
nlohmann::ordered_json auth_success_payload_json(const AuthSuccessPayload& payload) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["access_token"] = payload.access_token;
  object["refresh_token"] = payload.refresh_token;
  object["provider"] = payload.provider;
  return object;
}

nlohmann::ordered_json auth_error_payload_json(const AuthErrorPayload& payload) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["message"] = payload.message;
  object["provider"] = payload.provider;
  return object;
}

RouteAnswer handle_health() {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["status"] = "ok";
  body["service"] = "auth-callback-server";
  return {200, "application/json", body.dump()};
}

RouteAnswer handle_auth_callback(std::string_view query_text, const AuthRouteState& state) {
  auto query = extract_auth_callback_query(query_text);
  // A query the parser rejects gets a 400 whose text carries the parser's message; nothing is
  // logged or emitted.
  if (!query) return query_error_answer(query.error());
  const AuthCallbackQuery& fields = query.value();

  state.console.out("Auth callback received: " + fmt_auth_callback_query(fields));
  // Any one of token, refresh or provider missing gives a bare 400 and emits no event, although
  // the query was already logged.
  if (!fields.token || !fields.refresh || !fields.provider) {
    state.console.err("Missing required parameters in auth callback");
    return empty_answer(400);
  }

  const AuthSuccessPayload payload{*fields.token, *fields.refresh, *fields.provider};
  // The success page is sent only after the sink accepts the event; a sink error turns it into a
  // bare 500.
  if (auto emitted = state.emit("auth-success", auth_success_payload_json(payload)); !emitted) {
    state.console.err("Failed to emit auth-success event: " + emitted.error());
    return empty_answer(500);
  }
  state.console.out("Auth success event emitted for provider: " + payload.provider);
  return html_answer(state.success_page);
}

RouteAnswer handle_auth_error(std::string_view query_text, const AuthRouteState& state) {
  auto query = extract_auth_error_query(query_text);
  if (!query) return query_error_answer(query.error());
  const AuthErrorQuery& fields = query.value();

  state.console.out("Auth error received: " + fmt_auth_error_query(fields));
  // Without a message of its own the event's is empty: the sign-in dialog then says it in the user's language.
  const AuthErrorPayload payload{shown_message(fields.message.value_or(std::string())),
                                 fields.provider.value_or(std::string(kDefaultProvider))};
  // As on the callback route, a sink error means a bare 500 and no failure page.
  if (auto emitted = state.emit("auth-error", auth_error_payload_json(payload)); !emitted) {
    state.console.err("Failed to emit auth-error event: " + emitted.error());
    return empty_answer(500);
  }
  state.console.out("Auth error event emitted for provider: " + payload.provider);
  return html_answer(failure_page(state.website, payload.message));
}

void relay_unreadable_auth_error(std::string_view query_text, const AuthRouteState& state) {
  std::string provider(kDefaultProvider);
  // The first "provider" key wins: "provider=a&provider=b" gives "a", and a query without one
  // keeps "unknown".
  for (auto& [key, value] : parse_form_urlencoded(query_text)) {
    if (key != "provider") continue;
    provider = std::move(value);
    break;
  }
  state.console.out("Auth error received with a request head over the limit, for provider: " + provider);
  // The message stays empty, since nothing of the request's own text is relayed.
  if (auto emitted = state.emit("auth-error", auth_error_payload_json({std::string(), provider})); !emitted) {
    state.console.err("Failed to emit auth-error event: " + emitted.error());
    return;
  }
  state.console.out("Auth error event emitted for provider: " + provider);
}

}  // namespace velbrook::auth_server
