// The HTTP service's argument checks and the client's redirect rules, against
// small loopback servers of the test's own.
#include "framework/asio_prelude.hpp"
#include "framework/context.hpp"
#include "framework/plugins/http/fetch_args.hpp"
#include "framework/net/curl_library.hpp"
#include "framework/net/http_client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace velbrook;
using namespace velbrook::framework;
using asio::ip::tcp;
using nlohmann::json;

// A scope that allows any http or https URL, so in kArgs only the file: and ftp: URLs are refused
// by scope, and every other refusal comes from the form of the arguments.
Capability web_scope() {
  Capability c;
  c.http_allow = {"https://**", "http://**"};
  return c;
}

// One table row: `what` names the case in the trace, `args` is the JSON text given to
// parse_fetch_args, and `error` is the exact text expected back.
struct ArgsCase {
  const char* what;
  const char* args;
  const char* error;  // nullptr: accepted
};

// The last row must stay the one accepted request, because the test parses kArgs[std::size(kArgs)
// - 1] again to check how it was normalised. The "scope first" row carries both a refused URL and
// a bad method, and expects the scope error, so the scope is checked before the method.
const ArgsCase kArgs[] = {
    {"no url", R"({})", "invalid args `url` for command `fetch`: expected a string"},
    {"outside the scope", R"({"url":"file:///etc/passwd"})",
     "url not allowed on the configured scope: file:///etc/passwd"},
    {"scope first, then the form", R"({"url":"ftp://x/","method":"BAD METHOD"})",
     "url not allowed on the configured scope: ftp://x/"},
    {"no host", R"({"url":"https://"})",
     "invalid args `url` for command `fetch`: expected an absolute http or https URL"},
    {"method with a blank", R"({"url":"https://a.test/","method":"BAD METHOD"})",
     "invalid args `method` for command `fetch`: expected an HTTP method name"},
    {"forbidden method", R"({"url":"https://a.test/","method":"trace"})",
     "invalid args `method` for command `fetch`: the method trace is not allowed"},
    {"headers as an object", R"({"url":"https://a.test/","headers":{"a":"b"}})",
     "invalid args `headers` for command `fetch`: expected a list of [name, value] pairs"},
    {"header name with a blank", R"({"url":"https://a.test/","headers":[["bad name","v"]]})",
     "invalid args `headers` for command `fetch`: \"bad name\" is not a header name"},
    {"header value with a line break", R"({"url":"https://a.test/","headers":[["X-A","a\r\nInjected: 1"]]})",
     "invalid args `headers` for command `fetch`: the value of X-A holds a line break"},
    {"framing header", R"({"url":"https://a.test/","headers":[["Content-Length","5"]]})",
     "invalid args `headers` for command `fetch`: the header Content-Length is set by the host"},
    {"body not Base64", R"({"url":"https://a.test/","method":"POST","body":"!!"})",
     "invalid args `body` for command `fetch`: expected Base64 text or null"},
    {"body on a GET", R"({"url":"https://a.test/","body":"aGk="})",
     "invalid args `body` for command `fetch`: a GET request cannot have a body"},
    {"a full request", R"({"url":"HTTPS://a.test/x","method":"post","headers":[["X-A","1"]],"body":"aGk="})", nullptr},
};

// Each row must give its exact error or succeed. The full request is then parsed once more to see
// that "post" comes back upper-cased, the Base64 body "aGk=" comes back decoded as "hi", and the
// header pairs are kept as given.
TEST(FetchArgs, AreCheckedBeforeAnythingIsSent) {
  const auto scope = web_scope();
  for (const auto& c : kArgs) {
    SCOPED_TRACE(c.what);
    auto request = http::parse_fetch_args(json::parse(c.args), scope);
    if (c.error) {
      ASSERT_FALSE(request.ok());
      EXPECT_EQ(request.error(), c.error);
    } else {
      ASSERT_TRUE(request.ok()) << request.error();
    }
  }
  auto full = http::parse_fetch_args(json::parse(kArgs[std::size(kArgs) - 1].args), scope);
  EXPECT_EQ(full.value().method, "POST");
  EXPECT_EQ(full.value().body, std::optional<std::string>("hi"));
  EXPECT_EQ(full.value().headers, (http::HeaderList{{"X-A", "1"}}));
}

// A loopback server that answers every request through `route` and records
// what it received.
class TestServer {
 public:
  // What one request looked like: `head` is everything before the blank line, without its final
  // CRLF pair; `request_line` is the head up to its first CRLF; `body` is exactly Content-Length
  // bytes after the blank line.
  struct Seen {
    std::string request_line;
    std::string head;
    std::string body;
  };
  using Route = std::function<std::string(const Seen&, unsigned short own_port)>;

  // Binding to port 0 lets the system pick a free loopback port, which is read back into port_.
  // The thread accepts and serves one connection at a time, so a second connection waits until the
  // route's answer, or its silence, ends the first.
  explicit TestServer(Route route) : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this, route = std::move(route)] {
      for (;;) {
        tcp::socket socket(io_);
        boost::system::error_code ec;
        acceptor_.accept(socket, ec);
        // The destructor's wake-up connection arrives here with stopping_ already set, so it is
        // never served.
        if (ec || stopping_) return;
        serve(socket, route);
      }
    });
  }
  // stopping_ must be set before the wake connection. Otherwise the thread would serve that
  // connection and block reading from it while this destructor waits in join.
  ~TestServer() {
    // A blocking accept does not notice a close: wake it with one last connection.
    stopping_ = true;
    boost::system::error_code ec;
    tcp::socket wake(io_);
    wake.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }
  unsigned short port() const { return port_; }
  // Connections on which the client sent anything, whole requests or not.
  int connections() const { return connections_; }
  // Returns a copy taken under the lock, because the server thread appends while tests read. Each
  // call copies again, so other.seen()[0] indexes a fresh copy.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // Reads until a whole head is buffered, then until the body that Content-Length announces has
  // arrived too, then hands the request to the route.
  void serve(tcp::socket& socket, const Route& route) {
    std::string data;
    bool spoke = false;
    boost::system::error_code ec;
    for (;;) {
      const auto end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        Seen s;
        s.head = data.substr(0, end);
        s.request_line = s.head.substr(0, s.head.find("\r\n"));
        size_t length = 0;
        // Only a header spelled exactly "Content-Length: " counts; otherwise the body is taken as
        // empty. 16 skips that name with its colon and space, and stoul stops at the CR.
        if (auto at = s.head.find("Content-Length: "); at != std::string::npos)
          length = std::stoul(s.head.substr(at + 16));
        // Example: a head ending at offset 100 with Content-Length 15 needs 119 bytes in `data`
        // (100, plus 4 for the blank line, plus 15) before the body is cut out.
        while (data.size() < end + 4 + length) {
          char buffer[4096];
          const auto n = socket.read_some(asio::buffer(buffer), ec);
          if (ec) return;
          data.append(buffer, n);
        }
        s.body = data.substr(end + 4, length);
        {
          std::lock_guard lock(mutex_);
          // Recorded before the route runs, so a request that is left unanswered still shows in
          // seen().
          seen_.push_back(s);
        }
        const std::string reply = route(s, port_);
        if (reply.empty()) return;  // closed without an answer
        asio::write(socket, asio::buffer(reply), ec);
        // One request per connection unless the answer keeps it open.
        if (ec || reply.find("Connection: close") != std::string::npos) return;
        // Drops only the served request, so the bytes of a next request already read on a
        // kept-open connection stay at the front.
        data.erase(0, end + 4 + length);
        continue;
      }
      char buffer[4096];
      const auto n = socket.read_some(asio::buffer(buffer), ec);
      if (ec) return;
      // Counted on the first bytes only, so a connection that closes without sending, such as the
      // destructor's wake-up, is not counted.
      if (!spoke && n > 0) {
        spoke = true;
        ++connections_;
      }
      data.append(buffer, n);
    }
  }

  // io_ is declared before acceptor_ because the acceptor is built from it in the initialiser
  // list. It is used only for blocking calls and is never run.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  unsigned short port_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

// Every answer carries Connection: close, so TestServer ends the connection after sending it. Each
// header in extra_headers must end with CRLF: answer("302 Found", "Location: /secret\r\n") gives a
// 302 with Content-Length 0, that Location and an empty body.
std::string answer(const std::string& status, const std::string& extra_headers = "", const std::string& body = "") {
  return "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra_headers + "\r\n" + body;
}

struct Outcome {
  http::ResponseHead head;
  std::string body;
  Result<void> done;
};

// The handlers hold the Outcome and the promise by shared_ptr, so nothing they touch lives on this
// stack frame. on_data returning true keeps data flowing, and on_done publishes a copy through the
// promise. A transfer that is not done within 20 s fails the check.
Outcome run(http::HttpClient& client, http::Request request) {
  auto promise = std::make_shared<std::promise<Outcome>>();
  auto outcome = std::make_shared<Outcome>();
  http::TransferHandlers handlers;
  handlers.on_head = [outcome](const http::ResponseHead& head) { outcome->head = head; };
  handlers.on_data = [outcome](std::string_view chunk) {
    outcome->body.append(chunk);
    return true;
  };
  handlers.on_done = [outcome, promise](const Result<void>& done) {
    outcome->done = done;
    promise->set_value(*outcome);
  };
  client.start(std::move(request), std::move(handlers));
  auto future = promise->get_future();
  EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return future.get();
}

std::string header_of(const std::string& head, const std::string& name) {
  const auto at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "<none>";
  const auto start = at + name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

// The 302 Location is relative, yet the error shows an absolute URL, so the client resolves it
// before asking allow_redirect. A single recorded request shows that nothing was sent to the
// refused URL.
TEST(HttpClient, ChecksEveryRedirectBeforeFollowingIt) {
  TestServer server([](const TestServer::Seen& s, unsigned short) {
    if (s.request_line.rfind("GET /start ", 0) == 0) return answer("302 Found", "Location: /secret\r\n");
    return answer("200 OK", "", "secret");
  });
  http::HttpClient client;
  http::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/start";
  request.allow_redirect = [](const std::string& url) -> Result<void> {
    if (url.find("/secret") != std::string::npos) return fail("url not allowed on the configured scope: " + url);
    return {};
  };
  const auto outcome = run(client, request);
  ASSERT_FALSE(outcome.done.ok());
  EXPECT_EQ(outcome.done.error(),
            "url not allowed on the configured scope: http://127.0.0.1:" + std::to_string(server.port()) + "/secret");
  ASSERT_EQ(server.seen().size(), 1u);  // nothing was sent to the refused address
}

// `other` is declared first because first's route captures it by reference. Destruction runs in
// reverse order, so first's thread stops before other goes away.
TEST(HttpClient, FollowsRedirectsAsAFetchDoes) {
  TestServer other(
      [](const TestServer::Seen&, unsigned short) { return answer("200 OK", "X-Where: other\r\n", "done"); });
  // Routes by request line: POST /see-other goes by 303 to other's absolute URL, POST /keep goes
  // by 307 to the relative /kept, and anything else gets a 201 that echoes the body it received.
  TestServer first([&](const TestServer::Seen& s, unsigned short) {
    if (s.request_line.rfind("POST /see-other ", 0) == 0)
      return answer("303 See Other", "Location: http://127.0.0.1:" + std::to_string(other.port()) + "/next\r\n");
    if (s.request_line.rfind("POST /keep ", 0) == 0) return answer("307 Temporary Redirect", "Location: /kept\r\n");
    return answer("201 Created", "", "kept:" + s.body);
  });
  http::HttpClient client;

  // 303 to another origin: a GET without the body and without the credentials.
  http::Request post;
  post.method = "POST";
  post.url = "http://127.0.0.1:" + std::to_string(first.port()) + "/see-other";
  // Authorization and Content-Type are the headers expected to be dropped on the 303 hop to
  // another port's origin; X-Keep shows that other headers survive.
  post.headers = {{"Authorization", "Bearer t"}, {"Content-Type", "text/plain"}, {"X-Keep", "1"}};
  post.body = "payload";
  auto outcome = run(client, post);
  ASSERT_TRUE(outcome.done.ok()) << outcome.done.error();
  EXPECT_EQ(outcome.head.status, 200);
  EXPECT_TRUE(outcome.head.redirected);
  EXPECT_EQ(outcome.head.url, "http://127.0.0.1:" + std::to_string(other.port()) + "/next");
  EXPECT_EQ(outcome.body, "done");
  ASSERT_EQ(other.seen().size(), 1u);
  const auto hop = other.seen()[0];
  EXPECT_EQ(hop.request_line, "GET /next HTTP/1.1");
  EXPECT_EQ(header_of(hop.head, "Authorization"), "<none>");
  EXPECT_EQ(header_of(hop.head, "Content-Type"), "<none>");
  EXPECT_EQ(header_of(hop.head, "X-Keep"), "1");
  EXPECT_EQ(hop.body, "");

  // 307 on the same origin: the method, the body and the credentials stay.
  post.url = "http://127.0.0.1:" + std::to_string(first.port()) + "/keep";
  outcome = run(client, post);
  ASSERT_TRUE(outcome.done.ok()) << outcome.done.error();
  EXPECT_EQ(outcome.head.status, 201);
  EXPECT_EQ(outcome.head.status_text, "Created");
  EXPECT_EQ(outcome.body, "kept:payload");
  const auto kept = first.seen().back();
  EXPECT_EQ(kept.request_line, "POST /kept HTTP/1.1");
  EXPECT_EQ(header_of(kept.head, "Authorization"), "Bearer t");
}

// A closed port and a connection closed without a word are "cannot be
// reached"; a server that answered, even with an error or a cut body, is not.
TEST(HttpClient, MarksOnlyTransfersWithoutAnAnswerAsUnreachable) {
  // The probe acceptor takes a free port and closes at the end of the block, which leaves a port
  // with no listener for the "refused" case.
  unsigned short closed_port = 0;
  {
    asio::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    closed_port = probe.local_endpoint().port();
  }
  // An empty reply makes serve return and close the socket once the request has been read.
  TestServer silent([](const TestServer::Seen&, unsigned short) { return std::string(); });
  TestServer failing([](const TestServer::Seen&, unsigned short) { return answer("503 Service Unavailable"); });
  TestServer cut([](const TestServer::Seen&, unsigned short) {
    return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 100\r\n\r\nshort");
  });
  // A head cut before its end: libcurl ends the transfer without an error,
  // though the answer never came whole.
  TestServer unfinished(
      [](const TestServer::Seen&, unsigned short) { return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n"); });
  struct Case {
    const char* name;
    unsigned short port;
    bool ok;
    bool unreachable;
  };
  const Case cases[] = {
      {"refused", closed_port, false, true},
      {"closed without an answer", silent.port(), false, true},
      {"503 answer", failing.port(), true, false},
      {"body cut after the head", cut.port(), false, false},
      {"head never finished", unfinished.port(), false, true},
  };
  http::HttpClient client;
  for (const auto& c : cases) {
    http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(c.port) + "/x";
    const auto outcome = run(client, request);
    ASSERT_EQ(outcome.done.ok(), c.ok) << c.name;
    if (c.ok) continue;
    // Every failure text starts with "Failed to fetch", then the full URL, then ": ".
    EXPECT_EQ(outcome.done.error().rfind("Failed to fetch " + request.url + ": ", 0), 0u) << c.name;
    // The pages tell a transfer without an answer apart by its refusal, not by its words.
    EXPECT_EQ(outcome.done.failure().refusal == Refusal::NoAnswer, c.unreachable)
        << c.name << ": " << outcome.done.error();
  }
}

// libcurl sends a request again by itself when a reused connection closes
// before any answer. A request that must not run twice ends without an answer
// instead: the server may have carried it out. PUT shows the fixture does
// provoke the resend.
TEST(HttpClient, NeverSendsAPostOrPatchTwice) {
  struct Case {
    const char* method;
    size_t times_seen;
    int connections;
    bool ok;
  };
  // PUT is expected to be sent twice, over two connections, and to succeed. POST and PATCH are
  // expected once, on the single warmed connection, and to end with Refusal::NoAnswer.
  const Case cases[] = {{"POST", 1, 1, false}, {"PATCH", 1, 1, false}, {"PUT", 2, 2, true}};
  for (const auto& c : cases) {
    std::atomic<int> changes{0};
    // The warm answer has no Connection: close, so serve keeps that connection open for the
    // client's next request. `changes` leaves only the first change unanswered, so a resend
    // succeeds.
    TestServer server([&](const TestServer::Seen& s, unsigned short) {
      if (s.request_line.rfind("GET /warm ", 0) == 0)
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      // The first change is read in full and its connection closed unanswered.
      return changes++ == 0 ? std::string() : answer("200 OK");
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    http::HttpClient client;
    http::Request warm;
    warm.url = base + "/warm";
    // Warming first puts the change on a reused connection, which is the case where libcurl's own
    // resend comes into play.
    ASSERT_TRUE(run(client, warm).done.ok()) << c.method;
    http::Request change;
    change.url = base + "/change";
    change.method = c.method;
    change.body = std::string("{\"text\":\"once\"}");
    const auto outcome = run(client, change);
    size_t seen = 0;
    for (const auto& s : server.seen()) {
      if (s.request_line.rfind(std::string(c.method) + " /change ", 0) == 0) {
        ++seen;
        EXPECT_EQ(s.body, "{\"text\":\"once\"}") << c.method;
      }
    }
    EXPECT_EQ(seen, c.times_seen) << c.method;
    // One connection for POST and PATCH means no new connection was opened to send the change
    // again.
    EXPECT_EQ(server.connections(), c.connections) << c.method;
    ASSERT_EQ(outcome.done.ok(), c.ok) << c.method;
    if (!c.ok) EXPECT_EQ(outcome.done.failure().refusal, Refusal::NoAnswer) << outcome.done.error();
  }
}

// The client sets itself up on its first request: before one, cancel and
// resume have nothing to act on, and a shut-down client refuses new requests.
TEST(HttpClient, ShutsDownBeforeItsFirstRequestAndRefusesLaterOnes) {
  http::HttpClient client;
  client.cancel(1);
  client.resume(1);
  client.shutdown();
  std::string error;
  http::TransferHandlers handlers;
  handlers.on_done = [&error](const Result<void>& done) { error = done.ok() ? "ok" : done.error(); };
  http::Request request;
  request.url = "http://127.0.0.1:1/";
  // The check follows start with no wait, so on_done must already have run before start returned.
  client.start(request, std::move(handlers));
  EXPECT_EQ(error, "The HTTP client has stopped");
}

// Without its library the client still answers every request, each with the
// loader's text, and the process goes on.
TEST(HttpClient, WithoutItsLibraryEveryRequestFailsWithTheLoadError) {
  int opened = 0;
  // The factory counts its calls: zero after construction and two after two requests, so a failed
  // load is not kept but is tried again on each request. The checks follow start without waiting,
  // so each error is reported before start returns.
  http::HttpClient client([&opened] {
    ++opened;
    return http::open_curl_library("libvelbrook-absent-network-library.so");
  });
  EXPECT_EQ(opened, 0) << "the library is opened on the first request, not before";
  http::Request request;
  request.url = "http://127.0.0.1:1/";
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    http::TransferHandlers handlers;
    handlers.on_done = [&error](const Result<void>& done) { error = done.ok() ? "ok" : done.error(); };
    client.start(request, std::move(handlers));
    EXPECT_EQ(error.rfind("Cannot load the network library: ", 0), 0u) << error;
    EXPECT_NE(error.find("libvelbrook-absent-network-library.so"), std::string::npos) << error;
  }
  EXPECT_EQ(opened, 2);
  client.shutdown();
}

// A file: URL is refused by the client itself, with no scope involved, and no body bytes reach
// on_data.
TEST(HttpClient, RefusesOtherProtocols) {
  http::HttpClient client;
  http::Request request;
  request.url = "file:///etc/hostname";
  const auto outcome = run(client, request);
  ASSERT_FALSE(outcome.done.ok());
  EXPECT_NE(outcome.done.error().find("Failed to fetch file:///etc/hostname: "), std::string::npos)
      << outcome.done.error();
  EXPECT_TRUE(outcome.body.empty());
}

}  // namespace

namespace {

TEST(HttpClient, APausedTransferGetsTheRefusedBytesAgainAfterResume) {
  // Each byte depends on its position, so a dropped, doubled or moved chunk shows in the final
  // comparison. 1 MiB is far more than the 100,000 bytes taken before the pause.
  std::string payload(1 << 20, '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i % 251);
  TestServer server([&](const TestServer::Seen&, unsigned short) { return answer("200 OK", "", payload); });
  http::HttpClient client;

  auto promise = std::make_shared<std::promise<std::string>>();
  auto body = std::make_shared<std::string>();
  auto refusals = std::make_shared<std::atomic<int>>(0);
  http::Request request;
  request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  http::TransferHandlers handlers;
  // Refuses exactly one chunk, the first to arrive once 100,000 bytes are held, and does not
  // append it. The client is expected to pause and hand over that same chunk again after resume,
  // so keeping it now would double it.
  handlers.on_data = [body, refusals](std::string_view chunk) {
    if (body->size() >= 100'000 && refusals->load() == 0) {
      refusals->store(1);
      return false;  // full for now
    }
    body->append(chunk);
    return true;
  };
  // A failure arrives as text, so a failed transfer also fails the comparison with payload.
  handlers.on_done = [body, promise](const Result<void>& done) {
    promise->set_value(done.ok() ? *body : "failed: " + done.error());
  };
  const auto id = client.start(request, std::move(handlers));
  auto future = promise->get_future();
  // Paused: nothing more arrives until the transfer is resumed.
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(refusals->load(), 1);
  client.resume(id);
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto received = future.get();
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload);
}

}  // namespace
