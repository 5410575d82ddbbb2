// The GIF cache and download_and_copy_gif's sequence, against a loopback
// HTTP server of this test's own.
#include "fake_delivery_env.hpp"
#include "gif/gif_delivery.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace velbrook;
using namespace velbrook::host;
using namespace velbrook::test;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// A name is 16 hex characters taken from the address, then ".gif" only when the address ends in
// lowercase ".gif", otherwise ".jpg".
TEST(GifCacheFileName, DigestPrefixAndExtension) {
  EXPECT_EQ(gif_cache_file_name("abc"), "ba7816bf8f01cfea.jpg");
  EXPECT_EQ(gif_cache_file_name("abc.gif"), "4eb9cff76c71c945.gif");
  EXPECT_EQ(gif_cache_file_name("abc.GIF"), "aae1c1c51c2741eb.jpg");
  // The check looks at the end of the whole string, query included.
  EXPECT_EQ(gif_cache_file_name("http://x/a?f=.gif").substr(16), ".gif");
}

// The body size limit of the fixture's downloads.
constexpr std::size_t kSizeLimit = 1000;

// Serves one connection at a time on 127.0.0.1 until destroyed.
class LoopbackServer {
 public:
  // Port 0 lets the system pick a free port, which url() reads back. Serving starts on its own
  // thread at once.
  LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { serve(); });
  }
  // Sets stopping_, then connects a throwaway socket so that the blocking accept in serve()
  // returns and sees the flag. Without this poke, join would wait forever.
  ~LoopbackServer() {
    stopping_ = true;
    boost::system::error_code ignored;
    tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ignored);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
  }
  int hits() const { return hits_; }

 private:
  // Handles one request per connection. hits_ counts only requests that were read whole, so failed
  // accepts and reads are not counted.
  void serve() {
    while (!stopping_) {
      tcp::socket socket(io_);
      boost::system::error_code error;
      acceptor_.accept(socket, error);
      if (error || stopping_) continue;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request, error);
      if (error) continue;
      ++hits_;
      answer(socket, std::string(request.target()));
    }
  }

  // Answers by target path. Any unknown target gets a 500 with an empty body.
  void answer(tcp::socket& socket, const std::string& target) {
    boost::system::error_code ignored;
    // prepare_payload sets Content-Length from the body.
    auto reply = [&](http::status status, std::string body, const char* location = nullptr) {
      http::response<http::string_body> response{status, 11};
      if (location) response.set(http::field::location, location);
      response.body() = std::move(body);
      response.prepare_payload();
      http::write(socket, response, ignored);
    };
    if (target == "/a.gif") return reply(http::status::ok, "GIF89a-animation");
    if (target == "/missing.gif") return reply(http::status::not_found, "no such GIF");
    if (target == "/empty") return reply(http::status::no_content, "");
    // A redirect to a file: address, which the download must not follow into success.
    if (target == "/to-file") return reply(http::status::found, "", "file:///etc/hostname");
    // Around the fixture's size limit, with and without an announced length.
    if (target == "/at-limit.gif") return reply(http::status::ok, std::string(kSizeLimit, 'g'));
    if (target == "/too-long") return reply(http::status::ok, std::string(kSizeLimit + 1, 'g'));
    // Chunked encoding announces no length, so the limit has to be caught while the body is read.
    if (target == "/too-long-unannounced") {
      http::response<http::string_body> response{http::status::ok, 11};
      response.chunked(true);
      response.body() = std::string(kSizeLimit + 1, 'g');
      http::write(socket, response, ignored);
      return;
    }
    // Raw bytes claim 100 but deliver 10. For "/short" the socket closes when the server loop
    // moves on.
    if (target == "/short" || target == "/stall") {
      // Promises 100 bytes, sends 10, then hangs up or goes silent.
      asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")),
                  ignored);
      // Stays silent for up to 4 s (40 × 100 ms), well past the fixture's 1 s stall timeout, and
      // ends early once stopping.
      if (target == "/stall")
        for (int i = 0; i < 40 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return;
    }
    reply(http::status::internal_server_error, "");
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  // Atomic because the server thread writes these and the test thread reads them.
  std::atomic<bool> stopping_{false};
  std::atomic<int> hits_{0};
  std::thread thread_;
};

// Each test gets its own cache folder and one fake window, 42, titled "Chat".
class GifDelivery : public testing::Test {
 protected:
  void SetUp() override {
    cache_ = std::filesystem::temp_directory_path() /
             ("velbrook-gif-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) / "cache";
    // Clears anything left by an earlier run of the same test.
    std::filesystem::remove_all(cache_.parent_path());
    f_.platform.add_window(platform::fake::app_window(42, u"Chat", u"/opt/Telegram.exe"));
  }
  void TearDown() override { std::filesystem::remove_all(cache_.parent_path()); }

  // Runs one delivery with a 5 s connect timeout, a 1 s stall timeout and a body limit of
  // kSizeLimit. The cache folder is passed as a successful Result.
  Result<void> gif(const std::string& url, std::optional<std::uint64_t> target = std::nullopt) {
    GifDownloadLimits limits;
    limits.connect_timeout = std::chrono::seconds(5);
    limits.stall_timeout = std::chrono::seconds(1);
    limits.max_body_bytes = kSizeLimit;
    return run_task(deliver_gif(f_.env, client_, Result<std::filesystem::path>(cache_), {url, target, false}, limits));
  }
  // An absent cache folder yields an empty list.
  std::vector<std::string> cache_files() const {
    std::vector<std::string> names;
    if (std::filesystem::exists(cache_))
      for (const auto& entry : std::filesystem::directory_iterator(cache_)) names.push_back(entry.path().filename());
    return names;
  }

  // Declared first, so the server is up before the client and environment exist and is destroyed
  // after them.
  LoopbackServer server_;
  framework::http::HttpClient client_;
  FakeDeliveryEnv f_;
  std::filesystem::path cache_;
};

// The first call downloads the file, puts it on the clipboard, waits 200 ms and pastes with
// Return. The second call must reuse the cached file: still one hit and one cache file.
TEST_F(GifDelivery, DownloadsOnceThenReusesAndSends) {
  const std::string url = server_.url("/a.gif");
  const std::string name = gif_cache_file_name(url);
  const std::string file = (cache_ / name).string();
  ASSERT_TRUE(gif(url, 42));
  EXPECT_EQ(f_.platform.log(),
            concat({{"print Successfully downloaded GIF: " + name, "clipboard files [" + file + "]",
                     "print target_hwnd: Some(42)", "wait 200"},
                    paste_lines(42, true),
                    {"print Successfully sent GIF to window: 42", "print Successfully processed GIF: " + name}}));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "GIF89a-animation");

  f_.platform.clear_log();
  ASSERT_TRUE(gif(url, 42));
  EXPECT_EQ(server_.hits(), 1);
  EXPECT_EQ(f_.platform.log().front(), "print File already exists, skipping download: " + name);
  EXPECT_EQ(cache_files(), std::vector<std::string>{name});
}

// Without a target and with no window in front, the GIF only stays on the clipboard. Once window
// 42 is in front, it is sent, and the second-to-last line names its title and id.
TEST_F(GifDelivery, WithoutTargetSendsToTheChatWindowInFrontOnly) {
  const std::string url = server_.url("/a.gif");
  const std::string name = gif_cache_file_name(url);
  ASSERT_TRUE(gif(url));  // nothing in front: stays on the clipboard
  EXPECT_EQ(f_.platform.log(),
            (std::vector<std::string>{"print Successfully downloaded GIF: " + name,
                                      "clipboard files [" + (cache_ / name).string() + "]", "print target_hwnd: None",
                                      "print Successfully processed GIF: " + name}));
  f_.platform.clear_log();
  f_.platform.set_foreground(42);
  ASSERT_TRUE(gif(url));
  const auto lines = f_.platform.log();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "key Return click"), lines.end());
  EXPECT_EQ(lines.end()[-2], "print Successfully sent GIF to active IM window: Chat (42)");
}

// Each failure must match a prefix and contain a cause (an empty cause always matches). It must
// leave no cache file and no log line, so nothing is printed or copied before the download
// succeeds.
TEST_F(GifDelivery, FailedDownloadsLeaveNoFile) {
  struct Case {
    std::string url;
    std::string error_prefix;
    std::string cause = "";
  };
  for (const Case& c : {
           Case{server_.url("/missing.gif"), "Failed to download GIF: HTTP 404 Not Found"},
           Case{server_.url("/short"), "Failed to read GIF data: "},
           Case{server_.url("/stall"), "Failed to read GIF data: "},
           Case{server_.url("/too-long"), "Failed to read GIF data: ", "the body is larger than 1000 bytes"},
           Case{server_.url("/too-long-unannounced"),
                "Failed to read GIF data: ", "the body is larger than 1000 bytes"},
           Case{server_.url("/to-file"), "Failed to download GIF: "},
           Case{"file:///etc/hostname", "Failed to download GIF: "},
           Case{"http://127.0.0.1:1/a.gif", "Failed to download GIF: "},
       }) {
    f_.platform.clear_log();
    auto r = gif(c.url, 42);
    ASSERT_FALSE(r) << c.url;
    EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << c.url << ": " << r.error();
    EXPECT_NE(r.error().find(c.cause), std::string::npos) << c.url << ": " << r.error();
    EXPECT_TRUE(cache_files().empty()) << c.url;
    EXPECT_TRUE(f_.platform.log().empty()) << c.url;
  }
  // The clipboard is still untouched after all the cases.
  EXPECT_EQ(f_.platform.clipboard_content(), "empty");
}

// A 204 with an empty body counts as success and is cached as a zero-byte file, which the second
// call reuses.
TEST_F(GifDelivery, EmptyAnswerIsCachedAndReused) {
  const std::string url = server_.url("/empty");
  ASSERT_TRUE(gif(url));
  ASSERT_TRUE(gif(url));
  EXPECT_EQ(server_.hits(), 1);
  EXPECT_EQ(std::filesystem::file_size(cache_ / gif_cache_file_name(url)), 0u);
}

// A body of exactly kSizeLimit bytes passes, so the limit is inclusive, and no other file stays in
// the cache.
TEST_F(GifDelivery, ABodyAtTheSizeLimitIsKeptWhole) {
  const std::string url = server_.url("/at-limit.gif");
  ASSERT_TRUE(gif(url, 42));
  EXPECT_EQ(std::filesystem::file_size(cache_ / gif_cache_file_name(url)), kSizeLimit);
  EXPECT_EQ(cache_files(), std::vector<std::string>{gif_cache_file_name(url)});
}

// A failed cache-folder lookup is reported with its cause. A plain file at the cache path makes
// folder creation fail.
TEST_F(GifDelivery, CacheFolderErrors) {
  auto unknown =
      run_task(deliver_gif(f_.env, client_, Result<std::filesystem::path>(fail("unknown path")), {"x", 42, false}));
  EXPECT_EQ(unknown.error(), "Failed to get cache directory: unknown path");

  std::filesystem::create_directories(cache_.parent_path());
  std::ofstream(cache_) << "a file where the folder should be";
  auto blocked = gif(server_.url("/a.gif"), 42);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to create cache directory: ")) << blocked.error();
}

// Only window 42 exists, so sending to 99 fails, while the GIF stays on the clipboard.
TEST_F(GifDelivery, SendFailureLeavesTheGifOnTheClipboard) {
  auto r = gif(server_.url("/a.gif"), 99);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "The chat window was closed. Bring the chat window to the front and try again.");
  EXPECT_TRUE(f_.platform.clipboard_content().starts_with("clipboard files ["));
}

}  // namespace
