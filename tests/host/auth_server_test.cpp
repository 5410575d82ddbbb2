// The sign-in callback server over real loopback HTTP: routes, methods, the
// cross-origin headers, the two sign-in routes with their events, pages and
// console lines, a taken port, and a flood of malformed requests.
#include "framework/asio_prelude.hpp"

#include "auth_server/auth_server.hpp"
#include "auth_server/auth_query.hpp"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace velbrook;
using namespace velbrook::auth_server;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The exact /health body. It is 48 bytes, the content-length that a HEAD request must announce.
constexpr char kHealthBody[] = R"({"status":"ok","service":"auth-callback-server"})";
// The Vary value expected on every answer, preflight or not.
constexpr char kVary[] = "origin, access-control-request-method, access-control-request-headers";
// Given to the server as options.website; the success page must send the browser there.
constexpr char kWebsite[] = "https://site.test";

// An event as the sink saw it: its name and its payload written as compact JSON, so rows can
// compare plain strings.
struct RecordedEvent {
  std::string name;
  std::string payload;  // compact JSON text
};

// Console lines and emitted events, written from the server's threads.
class Recorder {
 public:
  // Gives the server two line callbacks: the first fills out_, the second err_. Both append under
  // the mutex and wake anyone in wait_for_listening.
  Console console() {
    return {[this](std::string_view line) { add(out_, line); }, [this](std::string_view line) { add(err_, line); }};
  }
  // Every call records the event first, even when `failure` is set. Only then does it return the
  // failure, so the server sees an emitter error after the event has been recorded.
  EventSink sink(std::optional<std::string> failure = std::nullopt) {
    return [this, failure](const std::string& name, const nlohmann::ordered_json& payload) -> Result<void> {
      std::lock_guard lock(mutex_);
      events_.push_back({name, payload.dump()});
      if (failure) return fail(*failure);
      return {};
    };
  }
  // These return copies taken under the lock, so a test can read them while the server's threads
  // still write.
  std::vector<std::string> out() const { return copy(out_); }
  std::vector<std::string> err() const { return copy(err_); }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Tests clear after the listening line and before each case, so out() and events() hold only
  // what one request caused.
  void clear() {
    std::lock_guard lock(mutex_);
    out_.clear();
    err_.clear();
    events_.clear();
  }
  // The bound port from the listening line, once it has been written.
  std::optional<std::uint16_t> wait_for_listening(std::chrono::seconds limit) {
    // regex_match must cover the whole line. The pattern is static, so it is compiled once.
    static const std::regex line(R"(Auth callback server listening on http://127\.0\.0\.1:(\d+))");
    std::unique_lock lock(mutex_);
    std::optional<std::uint16_t> port;
    // The predicate runs under the lock and rescans every line on each wake. If several lines
    // match, the last one's port wins. After `limit` without a match, port stays empty.
    changed_.wait_for(lock, limit, [&] {
      for (const auto& text : out_) {
        std::smatch match;
        if (std::regex_match(text, match, line)) port = static_cast<std::uint16_t>(std::stoi(match[1]));
      }
      return port.has_value();
    });
    return port;
  }

 private:
  // The lock is released before notify_all, so a woken waiter can take it at once.
  void add(std::vector<std::string>& lines, std::string_view line) {
    {
      std::lock_guard lock(mutex_);
      lines.emplace_back(line);
    }
    changed_.notify_all();
  }
  std::vector<std::string> copy(const std::vector<std::string>& lines) const {
    std::lock_guard lock(mutex_);
    return lines;
  }

  // It is mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> out_, err_;
  std::vector<RecordedEvent> events_;
};

// The server on a free loopback port with its own runtime, stopped at the end.
// One worker by default; the flood uses several, as production does, to exercise the strands.
class RunningServer {
 public:
  // Port 0 lets the system choose a port, which callers learn from the listening line. The options
  // move into the server thread, which runs run_auth_server on runtime_ until that returns,
  // whether after stop() or after a failed bind.
  RunningServer(Recorder& recorder, EventSink sink, std::uint16_t port = 0, unsigned workers = 1) {
    AuthServerOptions options;
    options.port = port;
    options.emit = std::move(sink);
    options.console = recorder.console();
    options.website = kWebsite;
    thread_ = std::thread([this, workers, options = std::move(options)]() mutable {
      run_auth_server(runtime_, std::move(options), workers);
      // ended_ is set only after run_auth_server has returned; ended_within polls it from the test
      // thread.
      ended_ = true;
    });
  }
  // runtime_ is stopped before the join, which waits until the server thread has finished. The
  // fixture declares the Recorder first, so the server is destroyed before the recorder it writes
  // to.
  ~RunningServer() {
    runtime_.stop();
    thread_.join();
  }
  // Waits until run_auth_server has returned by itself.
  bool ended_within(std::chrono::seconds limit) {
    // Checks ended_ every 5 ms until the deadline, then gives its last value, so the result is
    // false only if the server was still running at the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ended_;
  }

 private:
  asio::io_context runtime_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

tcp::socket connect_to(asio::io_context& io, std::uint16_t port) {
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  return socket;
}

// Sends `raw` on a new connection and reads one response.
http::response<http::string_body> round_trip(std::uint16_t port, const std::string& raw) {
  // Each call has its own io_context and runs only blocking operations, so it can be used from any
  // thread, as the async and flood tests do.
  asio::io_context io;
  tcp::socket socket = connect_to(io, port);
  asio::write(socket, asio::buffer(raw));
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Caps the body the test will accept at 1 MiB.
  parser.body_limit(1 << 20);
  // A HEAD answer announces a content-length but sends no body. skip(true) tells the parser not to
  // wait for those bytes, which would otherwise block the read.
  if (raw.rfind("HEAD ", 0) == 0) parser.skip(true);
  http::read(socket, buffer, parser);
  return parser.release();
}

// Everything the server sends on one connection until it closes it.
std::string raw_round_trip(std::uint16_t port, const std::string& raw) {
  // The read stops when the server closes the connection. The end-of-file error this gives is
  // expected and ignored, and the headers and body come back as raw text.
  asio::io_context io;
  tcp::socket socket = connect_to(io, port);
  asio::write(socket, asio::buffer(raw));
  std::string received;
  boost::system::error_code error;
  asio::read(socket, asio::dynamic_buffer(received), error);
  return received;
}

// "Connection: close" makes the server end the connection after one answer, which raw_round_trip
// and send_and_drain rely on to stop reading.
std::string simple_request(const std::string& target, const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// "<absent>" makes a missing header a value that table rows can compare.
std::string header(const http::response<http::string_body>& response, const char* name) {
  auto it = response.find(name);
  return it == response.end() ? std::string("<absent>") : std::string(it->value());
}

// The headers of every answer that is not a preflight: the wildcard origin and expose, the Vary
// list, and none of the preflight-only headers.
void expect_plain_cors(const http::response<http::string_body>& response) {
  EXPECT_EQ(header(response, "access-control-allow-origin"), "*");
  EXPECT_EQ(header(response, "access-control-expose-headers"), "*");
  EXPECT_EQ(header(response, "vary"), kVary);
  EXPECT_EQ(header(response, "access-control-allow-methods"), "<absent>");
  EXPECT_EQ(header(response, "access-control-allow-credentials"), "<absent>");
  EXPECT_EQ(header(response, "access-control-max-age"), "<absent>");
}

// Before each test, starts a server on a free port, waits up to 10 s for its listening line, then
// clears the recorder so that line never shows up in out().
class AuthServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.emplace(recorder_, recorder_.sink());
    auto port = recorder_.wait_for_listening(std::chrono::seconds(10));
    ASSERT_TRUE(port.has_value()) << "no listening line";
    port_ = *port;
    recorder_.clear();
  }
  void TearDown() override { server_.reset(); }

  Recorder recorder_;
  std::optional<RunningServer> server_;
  std::uint16_t port_ = 0;
};

// --- routing, methods and the cross-origin layer -------------------------

struct RoutingCase {
  // One routing row: the raw request, the expected status and body, the allow and content-type
  // headers, and whether the preflight headers apply.
  const char* name;
  std::string request;
  unsigned status;
  std::string body;
  std::string allow;         // "<absent>" when the answer has no allow header
  std::string content_type;  // "<absent>" when none
  bool preflight = false;
};

TEST_F(AuthServerTest, RoutesMethodsAndCrossOriginHeaders) {
  // The rows show the rules. Methods are case-sensitive, so "get" gets 405. Paths must match
  // exactly, so "/health/" and "/Health" get 404. A known path with another method gets 405 and
  // Allow "GET,HEAD". An unknown path gets 404 for any method but OPTIONS. OPTIONS answers 200 on
  // any path, with Allow only on a known one.
  const std::vector<RoutingCase> cases = {
      {"health", simple_request("/health"), 200, kHealthBody, "<absent>", "application/json"},
      {"health with query", simple_request("/health?x=1&y"), 200, kHealthBody, "<absent>", "application/json"},
      {"health with origin", "GET /health HTTP/1.1\r\nHost: a\r\nOrigin: https://evil.test\r\n\r\n", 200, kHealthBody,
       "<absent>", "application/json"},
      {"health HEAD", simple_request("/health", "HEAD"), 200, "", "<absent>", "application/json"},
      {"health POST", "POST /health HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\na=1", 405, "", "GET,HEAD",
       "<absent>"},
      {"health lowercase get", simple_request("/health", "get"), 405, "", "GET,HEAD", "<absent>"},
      {"callback DELETE", simple_request("/auth/callback?token=a&refresh=b&provider=c", "DELETE"), 405, "", "GET,HEAD",
       "<absent>"},
      {"error PUT", simple_request("/auth/error", "PUT"), 405, "", "GET,HEAD", "<absent>"},
      {"trailing slash", simple_request("/health/"), 404, "", "<absent>", "<absent>"},
      {"capital letter", simple_request("/Health"), 404, "", "<absent>", "<absent>"},
      {"root", simple_request("/"), 404, "", "<absent>", "<absent>"},
      {"POST without route", simple_request("/nowhere", "POST"), 404, "", "<absent>", "<absent>"},
      {"preflight on callback",
       "OPTIONS /auth/callback?token=a&refresh=b&provider=google HTTP/1.1\r\nHost: a\r\nOrigin: https://x.test\r\n"
       "Access-Control-Request-Method: GET\r\n\r\n",
       200, "", "GET,HEAD", "<absent>", true},
      {"preflight without route", simple_request("/nowhere", "OPTIONS"), 200, "", "<absent>", "<absent>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto response = round_trip(port_, c.request);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response.body(), c.body);
    EXPECT_EQ(header(response, "allow"), c.allow);
    EXPECT_EQ(header(response, "content-type"), c.content_type);
    // A preflight answer allows every method and header, declares a zero-length body and carries
    // no expose header.
    if (c.preflight) {
      EXPECT_EQ(header(response, "access-control-allow-origin"), "*");
      EXPECT_EQ(header(response, "access-control-allow-methods"), "*");
      EXPECT_EQ(header(response, "access-control-allow-headers"), "*");
      EXPECT_EQ(header(response, "vary"), kVary);
      EXPECT_EQ(header(response, "access-control-expose-headers"), "<absent>");
      EXPECT_EQ(header(response, "content-length"), "0");
    } else {
      expect_plain_cors(response);
    }
  }
  // HEAD announces the length of the body that GET sends.
  EXPECT_EQ(header(round_trip(port_, simple_request("/health", "HEAD")), "content-length"), "48");
  // Neither the preflight nor the rejected methods ran a sign-in handler.
  EXPECT_TRUE(recorder_.events().empty());
  // An empty out() also means no "received" line was logged, so no sign-in handler started.
  EXPECT_TRUE(recorder_.out().empty());
}

// All three requests go in one write. The responses must come back in order on the same
// connection, with a 404 between two 200s.
TEST_F(AuthServerTest, KeepAliveConnectionCarriesSeveralRequests) {
  asio::io_context io;
  tcp::socket socket = connect_to(io, port_);
  const std::string one = "GET /health HTTP/1.1\r\nHost: a\r\n\r\n";
  asio::write(socket, asio::buffer(one + "GET /nowhere HTTP/1.1\r\nHost: a\r\n\r\n" + one));
  // The buffer is shared across reads, because one read can take in bytes of the next response
  // too.
  beast::flat_buffer buffer;
  for (unsigned expected : {200u, 404u, 200u}) {
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    EXPECT_EQ(response.result_int(), expected);
  }
}

// --- the sign-in routes ------------------------------------------------------

struct SignInCase {
  // One sign-in row. exact_body is checked only when set, and page_parts are substrings of an HTML
  // page. events, out and err must match exactly, in order.
  const char* name;
  std::string target;
  unsigned status;
  std::string content_type;               // "<absent>" when none
  std::optional<std::string> exact_body;  // checked when set
  std::vector<std::string> page_parts;    // substrings of an HTML answer
  std::vector<RecordedEvent> events;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

// The received line prints token and refresh as "<redacted>" and shows only the provider in
// quotes.
constexpr char kReceivedComplete[] =
    "Auth callback received: AuthCallbackQuery {token: Some(<redacted>), refresh: Some(<redacted>), provider: "
    "Some(\"google\")}";
constexpr char kReceivedNone[] =
    "Auth callback received: AuthCallbackQuery {token: None, refresh: None, provider: None}";
constexpr char kSuccessParagraph[] =
    "<p>You have successfully authorized your Google account. Please open the Velbrook software.</p>";
constexpr char kNoMessageParagraph[] = "<p>The sign-in did not complete. Please go back to Velbrook and try again.</p>";
const std::string kHtml = "text/html; charset=utf-8";

TEST_F(AuthServerTest, SignInRoutesEmitThenAnswer) {
  const std::string duplicate_token_text = "Failed to deserialize query string: duplicate field `token`";
  // The first rows show the parsing. Unknown keys such as a repeated "state" are ignored. A
  // present but empty value, even "refresh" with no "=", counts as present. Keys are
  // percent-decoded as well as values, and "+" means a space. A broken escape such as "%ZZ" stays
  // literal, and incomplete UTF-8 becomes U+FFFD.
  const std::vector<SignInCase> cases = {
      {"complete callback",
       "/auth/callback?token=tok-AAA&refresh=ref-BBB&provider=google&state=1&state=2",
       200,
       kHtml,
       std::nullopt,
       {"<title>Authorization Successful</title>", kSuccessParagraph, "#10b981"},
       {{"auth-success", R"({"access_token":"tok-AAA","refresh_token":"ref-BBB","provider":"google"})"}},
       {kReceivedComplete, "Auth success event emitted for provider: google"},
       {}},
      {"present but empty fields",
       "/auth/callback?token=&refresh&provider=",
       200,
       kHtml,
       std::nullopt,
       {kSuccessParagraph},
       {{"auth-success", R"({"access_token":"","refresh_token":"","provider":""})"}},
       {"Auth callback received: AuthCallbackQuery {token: Some(<redacted>), refresh: Some(<redacted>), provider: "
        "Some(\"\")}",
        "Auth success event emitted for provider: "},
       {}},
      {"form decoding of keys and values",
       "/auth/callback?%74oken=a+b%2Bc&refresh=%ZZ%e4%b8&&provider=x%ff",
       200,
       kHtml,
       std::nullopt,
       {kSuccessParagraph},
       {{"auth-success",
         "{\"access_token\":\"a b+c\",\"refresh_token\":\"%ZZ\xEF\xBF\xBD\",\"provider\":\"x\xEF\xBF\xBD\"}"}},
       {"Auth callback received: AuthCallbackQuery {token: Some(<redacted>), refresh: Some(<redacted>), provider: "
        "Some(\"x\xEF\xBF\xBD\")}",
        "Auth success event emitted for provider: x\xEF\xBF\xBD"},
       {}},
      {"no query",
       "/auth/callback",
       400,
       "<absent>",
       "",
       {},
       {},
       {kReceivedNone},
       {"Missing required parameters in auth callback"}},
      {"provider missing",
       "/auth/callback?token=t&refresh=r",
       400,
       "<absent>",
       "",
       {},
       {},
       {"Auth callback received: AuthCallbackQuery {token: Some(<redacted>), refresh: Some(<redacted>), provider: "
        "None}"},
       {"Missing required parameters in auth callback"}},
      {"keys are case-sensitive",
       "/auth/callback?Token=t&refresh=r&provider=google",
       400,
       "<absent>",
       "",
       {},
       {},
       {"Auth callback received: AuthCallbackQuery {token: None, refresh: Some(<redacted>), provider: "
        "Some(\"google\")}"},
       {"Missing required parameters in auth callback"}},
      {"duplicate token",
       "/auth/callback?token=a&refresh=r&token=b&provider=google",
       400,
       "text/plain; charset=utf-8",
       duplicate_token_text,
       {},
       {},
       {},
       {}},
      {"error without query",
       "/auth/error",
       200,
       kHtml,
       std::nullopt,
       {"<title>Authorization Failed</title>", kNoMessageParagraph, "#ef4444"},
       {{"auth-error", R"({"message":"","provider":"unknown"})"}},
       {"Auth error received: AuthErrorQuery {message: None, provider: None}",
        "Auth error event emitted for provider: unknown"},
       {}},
      {"error with empty message",
       "/auth/error?message=&provider=google",
       200,
       kHtml,
       std::nullopt,
       {kNoMessageParagraph},
       {{"auth-error", R"({"message":"","provider":"google"})"}},
       {"Auth error received: AuthErrorQuery {message: Some(\"\"), provider: Some(\"google\")}",
        "Auth error event emitted for provider: google"},
       {}},
      {"error with markup",
       "/auth/error?message=%3Cb%20x%3D%22y%22%3E%27a%27%20%26%20b%3C%2Fb%3E%0Anext&provider=google",
       200,
       kHtml,
       std::nullopt,
       {"<p>&lt;b x=&quot;y&quot;&gt;&#39;a&#39; &amp; b&lt;/b&gt; next</p>"},
       {{"auth-error", R"({"message":"<b x=\"y\">'a' & b</b> next","provider":"google"})"}},
       {R"(Auth error received: AuthErrorQuery {message: Some("<b x=\"y\">'a' & b</b>\nnext"), provider: Some("google")})",
        "Auth error event emitted for provider: google"},
       {}},
      {"duplicate message",
       "/auth/error?message=a&message=b",
       400,
       "text/plain; charset=utf-8",
       "Failed to deserialize query string: duplicate field `message`",
       {},
       {},
       {},
       {}},
  };
  // Each case starts from an empty recorder, so the counts below belong to that one request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.clear();
    const auto response = round_trip(port_, simple_request(c.target));
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(header(response, "content-type"), c.content_type);
    expect_plain_cors(response);
    if (c.exact_body) EXPECT_EQ(response.body(), *c.exact_body);
    for (const auto& part : c.page_parts) EXPECT_THAT(response.body(), HasSubstr(part));
    const auto events = recorder_.events();
    // The count is asserted first, so the loop below never reads past either vector.
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].name, c.events[i].name);
      EXPECT_EQ(events[i].payload, c.events[i].payload);
    }
    EXPECT_EQ(recorder_.out(), c.out);
    EXPECT_EQ(recorder_.err(), c.err);
  }
}

// A service message as long as the request line holds (the header limit is
// 64 KiB), of markup and control characters, percent-encoded as a browser
// sends it: read whole, shown as text, cut to one short line.
TEST_F(AuthServerTest, LongErrorMessageIsReadAndCut) {
  // Each repeat is 24 encoded bytes and 10 characters, so 2500 repeats make 60 000 bytes of query,
  // under the 64 KiB head limit, and a 25 000-character message.
  std::string encoded;
  for (int i = 0; i < 2500; ++i) encoded += "%3Cb%3E%0A%01x%3C%2Fb%3E";  // "<b>\n\x01x</b>", 10 characters
  const auto response = round_trip(port_, simple_request("/auth/error?provider=google&message=" + encoded));
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_LT(response.body().size(), 8 * 1024u);
  // In the shown message the newline and the control byte each become a space, so "<b>\n\x01x</b>"
  // shows as "<b>  x</b>", escaped in the page.
  EXPECT_THAT(response.body(), HasSubstr("<p>&lt;b&gt;  x&lt;/b&gt;&lt;b&gt;  x"));
  EXPECT_THAT(response.body(), Not(HasSubstr("<b>")));
  ASSERT_EQ(recorder_.events().size(), 1u);
  const auto payload = nlohmann::json::parse(recorder_.events()[0].payload);
  const std::string message = payload["message"];
  EXPECT_EQ(message.rfind("<b>  x</b>", 0), 0u);
  // The cut message ends with U+2026, which takes 3 bytes in UTF-8, hence the last three bytes.
  EXPECT_EQ(message.substr(message.size() - 3), "\u2026");
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

// A message of 100 KB or 1 MB (markup, control and direction characters) is
// more than the request line can hold: the browser still gets the failure
// page, without the message, and the error is relayed without it, so that the
// waiting sign-in ends; the server goes on answering.
TEST_F(AuthServerTest, TooLongErrorRequestEndsTheSignInWithoutItsMessage) {
  struct Case {
    const char* name;
    std::size_t size;
    std::string provider_part;
    std::string provider;
  } cases[] = {
      {"100 KB, provider first", 100 * 1024, "provider=google&", "google"},
      {"1 MB, provider last", 1024 * 1024, "&provider=google", "google"},
      {"100 KB, no provider", 100 * 1024, "", "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.clear();
    std::string encoded;
    while (encoded.size() < c.size) encoded += "%E2%80%AE%3Cscript%3E%0A%01x%3C%2Fscript%3E";
    // The provider goes before or after the message. The 1 MB row shows that the provider is still
    // found when it comes after a message that is too long.
    const bool provider_first = c.provider_part.starts_with("provider");
    const std::string query =
        provider_first ? c.provider_part + "message=" + encoded : "message=" + encoded + c.provider_part;
    const auto response = round_trip(port_, simple_request("/auth/error?" + query));
    EXPECT_EQ(response.result_int(), 431);
    EXPECT_EQ(header(response, "content-type"), "text/html; charset=utf-8");
    EXPECT_THAT(response.body(), HasSubstr(kNoMessageParagraph));
    EXPECT_THAT(response.body(), Not(AnyOf(HasSubstr("&lt;script"), HasSubstr("%3Cscript"))));
    ASSERT_EQ(recorder_.events().size(), 1u);
    EXPECT_EQ(recorder_.events()[0].name, "auth-error");
    // The relayed error has an empty message and the provider the query named, or "unknown" when
    // it named none.
    EXPECT_EQ(recorder_.events()[0].payload, R"({"message":"","provider":")" + c.provider + R"("})");
  }
  // Another route's head over the limit relays nothing.
  recorder_.clear();
  // An over-long head on the callback route still gets 431, but it has no fallback event.
  const auto callback = round_trip(port_, simple_request("/auth/callback?token=" + std::string(100 * 1024, 't')));
  EXPECT_EQ(callback.result_int(), 431);
  EXPECT_TRUE(recorder_.events().empty());

  // After the oversized heads the server must still answer normal requests.
  const auto health = round_trip(port_, simple_request("/health"));
  EXPECT_EQ(health.result_int(), 200);
}

TEST_F(AuthServerTest, TokensNeverReachPageOrConsole) {
  const auto first =
      round_trip(port_, simple_request("/auth/callback?token=SECRET-ACCESS&refresh=SECRET-REFRESH&provider=github"));
  const auto second = round_trip(port_, simple_request("/auth/callback?token=other&refresh=other2&provider=google"));
  // The success page does not depend on the provider or the tokens: a github sign-in gets the same
  // page, which names a Google account.
  EXPECT_EQ(first.body(), second.body());  // one constant page whatever the provider
  EXPECT_THAT(first.body(), Not(HasSubstr("SECRET")));
  EXPECT_THAT(first.body(), HasSubstr("Google account"));
  EXPECT_THAT(first.body(), HasSubstr(std::string("window.location.href = \"") + kWebsite + "\""));
  for (const auto& line : recorder_.out()) EXPECT_THAT(line, Not(HasSubstr("SECRET")));
  for (const auto& line : recorder_.err()) EXPECT_THAT(line, Not(HasSubstr("SECRET")));
  ASSERT_EQ(recorder_.events().size(), 2u);
  // The tokens reach only the event payload, never the page or the console.
  EXPECT_THAT(recorder_.events()[0].payload, HasSubstr("SECRET-ACCESS"));  // only the event carries them
}

TEST_F(AuthServerTest, HeadOnCallbackEmitsAndAnswersWithoutBody) {
  const auto get_page = round_trip(port_, simple_request("/auth/callback?token=t&refresh=r&provider=google"));
  // HEAD on the callback still runs the sign-in handler: each request emits, which makes the two
  // events counted below.
  const auto head = round_trip(port_, simple_request("/auth/callback?token=t&refresh=r&provider=google", "HEAD"));
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_EQ(head.body(), "");
  EXPECT_EQ(header(head, "content-type"), kHtml);
  // The announced length is that of the page a GET gets.
  EXPECT_EQ(header(head, "content-length"), std::to_string(get_page.body().size()));
  EXPECT_EQ(recorder_.events().size(), 2u);
  // Nothing follows the header block of a HEAD answer.
  for (const char* target : {"/auth/callback?token=t&refresh=r&provider=google", "/health"}) {
    const std::string raw = raw_round_trip(port_, simple_request(target, "HEAD"));
    // In the raw bytes, the first blank line must be the last thing sent, so no body follows the
    // headers.
    EXPECT_EQ(raw.find("\r\n\r\n") + 4, raw.size()) << target;
  }
}

// The sink blocks on `release`, so the test can look at the client while the handler sits inside
// the emitter.
TEST(AuthServer, EventIsEmittedBeforeThePageIsAnswered) {
  Recorder recorder;
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  bool first = true;
  RunningServer server(recorder, [&](const std::string&, const nlohmann::ordered_json&) -> Result<void> {
    // std::exchange gives back the old value, so only the first call sets `entered`; a second
    // set_value on the promise would throw.
    if (std::exchange(first, false)) entered.set_value();
    released.wait();
    return {};
  });
  const auto port = recorder.wait_for_listening(std::chrono::seconds(10));
  ASSERT_TRUE(port);
  auto answer =
      std::async(std::launch::async, [&] { return round_trip(*port, simple_request("/auth/error?message=m")); });
  entered.get_future().wait();
  // The handler is inside the emitter: nothing may have been answered yet.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(answer.get().result_int(), 200);
}

// The sink records each event, then fails. The answer is 500 with no body and no content-type but
// with the CORS headers, and the err line names the event and the sink's error.
TEST(AuthServer, EmitterErrorAnswers500WithoutPage) {
  Recorder recorder;
  RunningServer server(recorder, recorder.sink("no event target"));
  const auto port = recorder.wait_for_listening(std::chrono::seconds(10));
  ASSERT_TRUE(port);
  struct Case {
    std::string target, line;
  };
  for (const Case& c :
       {Case{"/auth/callback?token=t&refresh=r&provider=google", "Failed to emit auth-success event: no event target"},
        Case{"/auth/error?message=m", "Failed to emit auth-error event: no event target"}}) {
    SCOPED_TRACE(c.target);
    recorder.clear();
    const auto response = round_trip(*port, simple_request(c.target));
    EXPECT_EQ(response.result_int(), 500);
    EXPECT_EQ(response.body(), "");
    EXPECT_EQ(header(response, "content-type"), "<absent>");
    EXPECT_EQ(header(response, "access-control-allow-origin"), "*");
    EXPECT_EQ(recorder.err(), std::vector<std::string>{c.line});
    // Only the received line is written on out; the emitted line never comes.
    EXPECT_EQ(recorder.out().size(), 1u);  // only the received line
  }
}

// --- binding -------------------------------------------------------------------

TEST(AuthServer, TakenPortEndsOnlyTheServerWithTheFailureLine) {
  // An acceptor bound to a free loopback port keeps it taken for the whole test.
  asio::io_context io;
  tcp::acceptor holder(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  const auto port = holder.local_endpoint().port();

  Recorder recorder;
  RunningServer server(recorder, recorder.sink(), port);
  // A failed bind makes run_auth_server return by itself; it does not wait for a stop.
  ASSERT_TRUE(server.ended_within(std::chrono::seconds(10)));
  EXPECT_TRUE(recorder.out().empty());  // no listening line
  EXPECT_EQ(recorder.err(), std::vector<std::string>{"Failed to start auth server: Address already in use"});
}

// A program started while the server runs (a browser for the sign-in) may
// outlive the host; it must not keep the port from the next start.
TEST(AuthServer, ProgramsStartedMeanwhileDoNotKeepThePort) {
  // The first server and its recorder live in the block below and are destroyed at its closing
  // brace, before the second server starts on the same port.
  std::uint16_t port = 0;
  pid_t child = 0;
  {
    Recorder recorder;
    RunningServer server(recorder, recorder.sink());
    const auto listening = recorder.wait_for_listening(std::chrono::seconds(10));
    ASSERT_TRUE(listening);
    port = *listening;
    // A connection open at the same time: the server's end of it must not
    // pass on either. (The test's own end is kept from the child here.)
    asio::io_context io;
    tcp::socket open_connection = connect_to(io, port);
    ::fcntl(open_connection.native_handle(), F_SETFD, FD_CLOEXEC);
    // Gives the server time to accept the connection, so its end of it exists when the child
    // starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char sleep_name[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep_name, seconds, nullptr};
    // posix_spawnp searches PATH. The child sleeps 30 s, well after the first server is gone.
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
  }
  Recorder next_recorder;
  std::optional<RunningServer> next;
  next.emplace(next_recorder, next_recorder.sink(), port);
  const bool listens = next_recorder.wait_for_listening(std::chrono::seconds(10)).has_value();
  // The second server is stopped before the child is killed and reaped, so a port held by the
  // child shows up only as a missing listening line.
  next.reset();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(listens) << "the port stayed held by the child: "
                       << (next_recorder.err().empty() ? std::string("no line") : next_recorder.err().front());
}

// A connection the server closed first leaves the port in TIME_WAIT for a
// minute; a program started again at once (a quit right after a sign-in)
// still gets its sign-in server.
TEST(AuthServer, AStartRightAfterTheLastRunGetsThePort) {
  // The client sends "Connection: close", so the server closes first and its end of the connection
  // is left in TIME_WAIT. The next server binding the same port must still start.
  std::uint16_t port = 0;
  {
    Recorder recorder;
    RunningServer server(recorder, recorder.sink());
    const auto listening = recorder.wait_for_listening(std::chrono::seconds(10));
    ASSERT_TRUE(listening);
    port = *listening;
    // "Connection: close": the server ends the connection first.
    ASSERT_NE(raw_round_trip(port, simple_request("/health")).find("200"), std::string::npos);
  }
  Recorder recorder;
  RunningServer server(recorder, recorder.sink(), port);
  const bool listens = recorder.wait_for_listening(std::chrono::seconds(10)).has_value();
  EXPECT_TRUE(listens) << (recorder.err().empty() ? std::string("no line") : recorder.err().front());
}

// An attempt on the IPv6 loopback at the same port must fail.
TEST_F(AuthServerTest, ListensOnlyOnIpv4Loopback) {
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect({asio::ip::address_v6::loopback(), port_}, error);
  EXPECT_TRUE(error) << "the IPv6 loopback answered";
}

// --- reliability -----------------------------------------------------------------

// One malformed or random request of a few kinds, chosen by `kind`.
std::string malformed_request(std::mt19937& random, int kind) {
  // Makes `count` random bytes, each between `low` and `high` inclusive.
  auto bytes = [&](std::size_t count, int low, int high) {
    std::uniform_int_distribution<int> byte(low, high);
    std::string text(count, '\0');
    for (auto& c : text) c = static_cast<char>(byte(random));
    return text;
  };
  // Random parts are 1 to 600 bytes long.
  std::uniform_int_distribution<std::size_t> length(1, 600);
  switch (kind) {
    case 0: return bytes(length(random), 0, 255);                // binary garbage
    case 1: return bytes(length(random), 32, 126) + "\r\n\r\n";  // a bad request line
    // A 70 KiB header line, over the 64 KiB head limit.
    case 2: return "GET /health HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(70 * 1024, 'x') + "\r\n\r\n";
    // Promises a 5000-byte body but sends 100 bytes; send_and_drain then half-closes.
    case 3: return "POST /health HTTP/1.1\r\nHost: a\r\nContent-Length: 5000\r\n\r\n" + bytes(100, 0, 255);
    case 4:
      // Random printable queries on the sign-in routes, which can reach the handlers and emit
      // events.
      return "GET /auth/" + std::string(random() % 2 ? "callback?" : "error?") + bytes(length(random), 33, 126) +
             " HTTP/1.1\r\nHost: a\r\n\r\n";
    case 5: return "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + bytes(30, 0, 255);  // HTTP/2 prior knowledge
    // A chunked body whose chunk size "zz" is not hexadecimal.
    case 6: return "GET /health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + bytes(50, 0, 255);
    // A header block with no end.
    default: return "GET /health HTTP/1.1\r\n" + bytes(length(random), 0, 255);  // truncated header block
  }
}

// Writes, half-closes the sending side, then reads until any error, end of file or reset. Every
// error is ignored, because the server may drop a malformed request at any point.
void send_and_drain(std::uint16_t port, const std::string& raw) {
  asio::io_context io;
  tcp::socket socket = connect_to(io, port);
  boost::system::error_code error;
  asio::write(socket, asio::buffer(raw), error);
  socket.shutdown(tcp::socket::shutdown_send, error);
  std::array<char, 4096> sink;
  while (!error) socket.read_some(asio::buffer(sink), error);
}

// Four workers, as in production, and four clients of 2500 requests each make 10 000. The event
// counter is atomic because handlers run on several threads.
TEST(AuthServer, SurvivesTenThousandMalformedRequests) {
  Recorder recorder;
  std::atomic<int> events{0};
  RunningServer server(
      recorder,
      [&](const std::string&, const nlohmann::ordered_json&) -> Result<void> {
        ++events;
        return {};
      },
      0, 4);
  const auto port = recorder.wait_for_listening(std::chrono::seconds(10));
  ASSERT_TRUE(port);

  constexpr int kClients = 4, kPerClient = 2500;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      // A fixed seed for each client makes every run send the same requests.
      std::mt19937 random(1234 + c);
      // i % 8 cycles each client through all eight kinds.
      for (int i = 0; i < kPerClient; ++i) send_and_drain(*port, malformed_request(random, i % 8));
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_GT(events.load(), 0);  // the random sign-in queries did reach their handlers

  // After the flood the server must still answer /health normally.
  const auto response = round_trip(*port, simple_request("/health"));
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response.body(), kHealthBody);
}

}  // namespace

// What the browser's page and the sign-in dialog show of the service's message.
TEST(AuthServer, ShownMessageIsOneLineOfAtMost200Characters) {
  // Joins `times` copies of `piece`.
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string ellipsis = "\u2026";
  // Rules: ends are trimmed, and each control character, tab, CR, LF, 0x01, DEL and U+0085,
  // becomes one space. More than 200 characters are cut to 199 plus an ellipsis, counted by
  // characters, not bytes. A blank just before the ellipsis is dropped, and direction controls are
  // removed while U+200F stays.
  const struct {
    const char* name;
    std::string message;
    std::string shown;
  } cases[] = {
      {"plain", "Account disabled", "Account disabled"},
      {"only blanks", " \t\r\n ", ""},
      {"control characters",
       " \ta\nb\r\x01"
       "c\x7F\xC2\x85"
       "d ",
       "a b  c  d"},
      {"200 characters stay whole", repeated("a", 200), repeated("a", 200)},
      {"201 characters are cut", repeated("a", 201), repeated("a", 199) + ellipsis},
      {"cut by characters, not bytes", repeated("\u8ba4", 300), repeated("\u8ba4", 199) + ellipsis},
      {"100 KB of markup", repeated("<b>x</b>", 12800), repeated("<b>x</b>", 24) + "<b>x</b" + ellipsis},
      {"no blank before the ellipsis", "x" + repeated("a ", 150), "x" + repeated("a ", 98) + "a" + ellipsis},
      {"direction controls removed, their neighbours kept",
       "\u202Eabc\u202C d\u2066e\u2069 \u202A\u202B\u202D\u2067\u2068f\u200Fg", "abc de f\u200Fg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(velbrook::auth_server::shown_message(c.message), c.shown);
  }
}
