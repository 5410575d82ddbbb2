#pragma once
// One connection of the sign-in server: its requests read and answered in
// turn (keep-alive carries several) until the peer closes it, sends something
// malformed or stays idle too long. Written over any Beast stream, so that
// bytes in memory take the same road as a socket's.
#include "framework/asio_prelude.hpp"

#include "auth_server/auth_router.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdint>
#include <exception>

namespace velbrook::auth_server {

// A sign-in query carries two tokens in the request line; leave them room.
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
// A connection that sends nothing for this long is closed.
constexpr std::chrono::seconds kIdleTimeout{30};

template <class Stream>
asio::awaitable<void> serve_requests(Stream& stream, const AuthRouter& router) {
  // Streams with a deadline (TCP) get one before every read and write.
  const auto refresh_deadline = [&stream] {
    if constexpr (requires { stream.expires_after(kIdleTimeout); }) stream.expires_after(kIdleTimeout);
  };
  boost::beast::flat_buffer buffer;
  boost::system::error_code error;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
    refresh_deadline();
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
    const HttpRequest& request = parser.get();
    // Only HTTP/1.0 and 1.1 are spoken; an HTTP/2 preface ("PRI * HTTP/2.0") ends the connection.
    if (request.version() != 10 && request.version() != 11) co_return;

    HttpResponse response;
    try {
      response = router.answer(request);
    } catch (const std::exception&) {
      co_return;  // only this connection ends
    }
    const bool close = response.need_eof();
    refresh_deadline();
    co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
    if (error || close) co_return;
  }
}

}  // namespace velbrook::auth_server
