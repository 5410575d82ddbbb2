#pragma once
// Maps a request to its answer: the three routes, HEAD, the 404 and 405
// answers and the cross-origin layer around all of them.
#include "framework/asio_prelude.hpp"

#include "auth_server/auth_routes.hpp"

#include <boost/beast/http.hpp>

#include <memory>

namespace velbrook::auth_server {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

class AuthRouter {
 public:
  explicit AuthRouter(AuthRouteState state) : state_(std::move(state)) {}

  // Safe to call from several threads at once: the router never changes.
  HttpResponse answer(const HttpRequest& request) const;
  // A request whose head is over the limit cannot be read whole: the browser
  // is shown the failure page (status 431), and the connection ends. When its
  // request line (as far as it was read) is a GET or HEAD of "/auth/error",
  // the error is relayed without its message, so that the waiting sign-in ends.
  HttpResponse too_long_answer(std::string_view request_line) const;

 private:
  AuthRouteState state_;
};

// `emit`, `console` and `website` become the routes' shared state.
std::shared_ptr<const AuthRouter> build_auth_router(EventSink emit, Console console, std::string website);

}  // namespace velbrook::auth_server
