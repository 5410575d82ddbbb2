#include "main/gif/gif_download.hpp"

#include "main/files/local_files.hpp"

#include <boost/beast/http/status.hpp>
#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <random>

namespace velbrook::host {

namespace http = framework::http;

namespace {

// What one transfer brought back. Filled on the HTTP client's thread until
// `on_done`, read by the task after it.
struct Transfer {
  bool answered = false;  // a final status line and head arrived
  long status = 0;
  Result<void> outcome;  // the client's verdict on the whole transfer
  std::filesystem::path temporary;
  std::ofstream file;   // open once a successful answer has arrived
  int write_error = 0;  // errno of the first failed open or write
};

std::string digest_hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

bool success_status(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status) {
  namespace beast_http = boost::beast::http;
  const auto known = beast_http::int_to_status(static_cast<unsigned>(status));
  const std::string reason = known == beast_http::status::unknown ? std::string("<unknown status code>")
                                                                  : std::string(beast_http::obsolete_reason(known));
  return std::to_string(status) + " " + reason;
}

std::filesystem::path temporary_beside(const std::filesystem::path& destination) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  auto name = destination.filename();
  name += ".part-" + std::to_string(random()) + "-" + std::to_string(counter++);
  return destination.parent_path() / name;
}

http::Request gif_request(const std::string& url, const GifDownloadLimits& limits) {
  http::Request request;
  request.url = url;
  request.decode_content = false;  // the body exactly as the server sent it
  request.max_redirects = 10;
  request.connect_timeout_ms = static_cast<long>(std::chrono::milliseconds(limits.connect_timeout).count());
  request.stall_timeout_s = static_cast<long>(limits.stall_timeout.count());
  request.max_body_bytes = limits.max_body_bytes;
  return request;
}

http::TransferHandlers write_to_file(std::shared_ptr<Transfer> t) {
  http::TransferHandlers handlers;
  handlers.on_head = [t](const http::ResponseHead& head) {
    t->answered = true;
    t->status = head.status;
    if (!success_status(head.status)) return;  // the body of a refused answer is not wanted
    t->file.open(t->temporary, std::ios::binary | std::ios::trunc);
    if (!t->file) t->write_error = errno ? errno : EIO;
  };
  handlers.on_data = [t](std::string_view chunk) {
    if (!success_status(t->status) || t->write_error) return true;  // dropped
    t->file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!t->file) t->write_error = errno ? errno : EIO;
    return true;
  };
  return handlers;
}

// Starts the transfer on the client's thread and resumes the task on its
// executor when it has ended. (A named initiation rather than a capturing
// lambda, for the compiler fault described in framework/main_thread.hpp.)
struct FetchOnClient {
  template <class Handler>
  void operator()(Handler handler, http::HttpClient* client, http::Request request, std::shared_ptr<Transfer> t) const {
    // Keeps the runtime from running out of work while the transfer runs.
    auto work = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    auto shared = std::make_shared<Handler>(std::move(handler));
    http::TransferHandlers handlers = write_to_file(t);
    handlers.on_done = [t, shared, work](const Result<void>& outcome) {
      t->outcome = outcome;
      if (t->file.is_open()) {
        t->file.close();
        if (!t->file && !t->write_error) t->write_error = errno ? errno : EIO;
      }
      asio::post(work, [shared]() mutable { std::move (*shared)(); });
    };
    client->start(std::move(request), std::move(handlers));
  }
};

asio::awaitable<void> fetch_on_client(http::HttpClient& client, http::Request request, std::shared_ptr<Transfer> t) {
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(FetchOnClient{}, asio::use_awaitable, &client,
                                                                       std::move(request), std::move(t));
}

// The failure of a finished transfer, in the order the steps would have met it.
std::optional<std::string> failure_of(const Transfer& t) {
  if (!t.answered) return "Failed to download GIF: " + (t.outcome ? std::string("no answer") : t.outcome.error());
  if (!success_status(t.status)) return "Failed to download GIF: HTTP " + status_text(t.status);
  if (!t.outcome) return "Failed to read GIF data: " + t.outcome.error();
  if (t.write_error) return "Failed to save GIF file: " + system_error_text(t.write_error);
  return std::nullopt;
}

}  // namespace

std::string gif_cache_file_name(const std::string& gif_url) {
  if (sodium_init() < 0) return {};
  const std::string extension = gif_url.find(".gif") != std::string::npos ? "gif" : "jpg";
  return digest_hex(gif_url).substr(0, 16) + "." + extension;
}

asio::awaitable<Result<void>> download_gif(http::HttpClient& client, std::string gif_url,
                                           std::filesystem::path destination, GifDownloadLimits limits) {
  auto t = std::make_shared<Transfer>();
  t->temporary = temporary_beside(destination);
  http::Request request = gif_request(gif_url, limits);
  co_await fetch_on_client(client, std::move(request), t);

  std::error_code ignored;
  if (auto failure = failure_of(*t)) {
    std::filesystem::remove(t->temporary, ignored);
    co_return fail(*failure);
  }
  std::error_code error;
  std::filesystem::rename(t->temporary, destination, error);
  if (error) {
    std::filesystem::remove(t->temporary, ignored);
    co_return fail("Failed to save GIF file: " + system_error_text(error));
  }
  co_return Result<void>();
}

}  // namespace velbrook::host
