/*
 * Answers the sign-in server's requests. routed_answer splits the target at the first '?', matches
 * the path exactly against three routes, and hands the query and the shared AuthRouteState to the
 * route handlers; OPTIONS is answered as a CORS preflight. AuthRouter::answer then sets version,
 * keep-alive and length. too_long_answer builds the closing 431 page for a request head that was
 * over the limit.
 */
#include "auth_server/auth_router.hpp"

#include "auth_server/auth_pages.hpp"

#include <optional>

namespace velbrook::auth_server {
namespace {

enum class Route { Callback, Error, Health };

constexpr char kAllowedMethods[] = "GET,HEAD";
constexpr char kVary[] = "origin, access-control-request-method, access-control-request-headers";

// Paths compare whole and case-sensitively, so /health/ or /Health get 404.
std::optional<Route> find_route(std::string_view path) {
  if (path == "/auth/callback") return Route::Callback;
  if (path == "/auth/error") return Route::Error;
  if (path == "/health") return Route::Health;
  return std::nullopt;
}

RouteAnswer run_route(Route route, std::string_view query, const AuthRouteState& state) {
  switch (route) {
    case Route::Callback: return handle_auth_callback(query, state);
    case Route::Error: return handle_auth_error(query, state);
    case Route::Health: return handle_health();
  }
  // Reached only for a value outside the three enumerators.
  return {404, {}, {}};
}

// OPTIONS to any path gets 200 with open CORS headers; allow is added only when the path is a
// route. The version 11 is replaced by the request's in answer.
HttpResponse preflight_answer(bool routed) {
  HttpResponse response{http::status::ok, 11};
  response.set("access-control-allow-origin", "*");
  response.set("access-control-allow-methods", "*");
  response.set("access-control-allow-headers", "*");
  response.insert("vary", kVary);
  if (routed) response.set("allow", kAllowedMethods);
  return response;
}

HttpResponse routed_answer(const HttpRequest& request, const AuthRouteState& state) {
  const std::string_view target(request.target().data(), request.target().size());
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

  const auto route = find_route(path);
  if (request.method() == http::verb::options) return preflight_answer(route.has_value());

  HttpResponse response;
  if (!route) {
    response.result(http::status::not_found);
  } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
    response.result(http::status::method_not_allowed);
    response.set("allow", kAllowedMethods);
  } else {
    RouteAnswer answer = run_route(*route, query, state);
    response.result(answer.status);
    // When a handler gives no content type, the field is left out.
    if (!answer.content_type.empty()) response.set("content-type", answer.content_type);
    response.body() = std::move(answer.body);
  }
  // These headers go on every answer that is not a preflight, 404 and 405 included.
  response.set("access-control-allow-origin", "*");
  response.set("access-control-expose-headers", "*");
  response.insert("vary", kVary);
  return response;
}

}  // namespace

HttpResponse AuthRouter::answer(const HttpRequest& request) const {
  HttpResponse response = routed_answer(request, state_);
  response.version(request.version());
  response.keep_alive(request.keep_alive());
  // The length is set before a HEAD body is cleared, so HEAD reports what GET would send.
  response.content_length(response.body().size());
  // HEAD: the same status and headers as GET, content length included, no body.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

HttpResponse AuthRouter::too_long_answer(std::string_view request_line) const {
  // "GET /auth/error?… HTTP/1.1", possibly cut before its end.
  const std::size_t method_end = request_line.find(' ');
  const std::string_view method = request_line.substr(0, method_end);
  // A line without a space has no method to split off, and nothing is relayed. Only GET and HEAD
  // to /auth/error pass their query on: "GET /auth/error?message=x HTTP/1.1" relays "message=x". A
  // line cut before its version keeps the whole rest as the target, so the query may be cut too.
  if (method_end != std::string_view::npos && (method == "GET" || method == "HEAD")) {
    std::string_view target = request_line.substr(method_end + 1);
    target = target.substr(0, target.find(' '));
    const std::size_t question = target.find('?');
    if (target.substr(0, question) == "/auth/error")
      relay_unreadable_auth_error(question == std::string_view::npos ? std::string_view{} : target.substr(question + 1),
                                  state_);
  }
  HttpResponse response{http::status::request_header_fields_too_large, 11};
  response.set("content-type", "text/html; charset=utf-8");
  response.set("access-control-allow-origin", "*");
  response.set("access-control-expose-headers", "*");
  response.insert("vary", kVary);
  // The page shows the fallback paragraph whatever the relayed query held.
  response.body() = failure_page(state_.website, {});
  // keep_alive(false) marks this as the connection's last answer.
  response.keep_alive(false);
  response.content_length(response.body().size());
  return response;
}

std::shared_ptr<const AuthRouter> build_auth_router(EventSink emit, Console console, std::string website) {
  // website is copied, not moved, because success_page reads it in the same initializer. The
  // success page is rendered once here and kept in the state.
  AuthRouteState state{std::move(emit), std::move(console), website, success_page(website)};
  return std::make_shared<const AuthRouter>(std::move(state));
}

}  // namespace velbrook::auth_server
