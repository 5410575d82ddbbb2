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

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

namespace velbrook::auth_server {

// A sign-in query carries two tokens in the request line; leave them room.
// (Beast 1.74 cannot hold a request line or field over 64 KiB anyway.)
constexpr std::uint32_t kHeaderLimit = 64 * 1024;
constexpr std::uint64_t kBodyLimit = 1024 * 1024;
// What is read and dropped of a too-long request after its answer, so that
// closing with unread bytes does not reset the connection under the page.
constexpr std::size_t kDrainLimit = 1024 * 1024;
// How much of a request line over the header limit is read to find its
// route and provider (a browser sends several MiB in one when told to).
constexpr std::size_t kRequestLineScanLimit = 4 * 1024 * 1024;
// A connection that sends nothing for this long is closed.
constexpr std::chrono::seconds kIdleTimeout{30};

// Writes `response`, ends the sending side, then reads what the peer still
// sends (at most kDrainLimit bytes) until it closes, so that it gets the page.
template <class Stream, class RefreshDeadline>
asio::awaitable<void> answer_too_long(Stream& stream, HttpResponse response, const RefreshDeadline& refresh_deadline) {
  boost::system::error_code error;
  refresh_deadline();
  co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return;
  if constexpr (requires { stream.socket(); }) {
    boost::system::error_code ignored;
    stream.socket().shutdown(asio::socket_base::shutdown_send, ignored);
  }
  std::array<char, 16 * 1024> scratch{};
  for (std::size_t drained = 0; drained < kDrainLimit;) {
    refresh_deadline();
    drained += co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
  }
}

// The request line of a request whose head is over the limit: what `buffer`
// holds of it, read on to its end (at most kRequestLineScanLimit bytes). The
// bytes read stay with the caller's drain.
template <class Stream, class RefreshDeadline>
asio::awaitable<std::string> read_request_line(Stream& stream, boost::beast::flat_buffer& buffer,
                                               const RefreshDeadline& refresh_deadline) {
  std::string line = boost::beast::buffers_to_string(buffer.data());
  buffer.consume(buffer.size());
  std::array<char, 16 * 1024> scratch{};
  boost::system::error_code error;
  while (line.find("\r\n") == std::string::npos && line.size() < kRequestLineScanLimit) {
    refresh_deadline();
    const std::size_t read =
        co_await stream.async_read_some(asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    line.append(scratch.data(), read);
  }
  line.resize(std::min(line.find("\r\n"), line.size()));
  co_return line;
}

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
    if (error == http::error::header_limit) {
      const std::string request_line = co_await read_request_line(stream, buffer, refresh_deadline);
      co_await answer_too_long(stream, router.too_long_answer(request_line), refresh_deadline);
      co_return;
    }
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
