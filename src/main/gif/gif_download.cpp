#include "gif/gif_download.hpp"

#include "files/local_files.hpp"

#include <boost/beast/http/status.hpp>
#include <curl/curl.h>
#include <sodium.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

namespace velbrook::host {

namespace {

// What one transfer brought back.
struct Transfer {
  bool answered = false;  // a status line arrived
  long status = 0;
  bool body_complete = false;
  std::string error;  // the client's error text when the transfer failed
  std::string body;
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
  namespace http = boost::beast::http;
  const auto known = http::int_to_status(static_cast<unsigned>(status));
  const std::string reason =
      known == http::status::unknown ? std::string("<unknown status code>") : std::string(http::obsolete_reason(known));
  return std::to_string(status) + " " + reason;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->answered = true;
  (void)data;
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* handle = static_cast<CURL*>(user);
  Transfer* t = nullptr;
  curl_easy_getinfo(handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // The body of a refused answer is not wanted.
  if (!success_status(status)) return 0;
  t->body.append(data, size * count);
  return size * count;
}

Transfer fetch(const std::string& url, GifDownloadLimits limits) {
  Transfer t;
  CURL* curl = curl_easy_init();
  if (!curl) {
    t.error = "failed to create the HTTP client";
    return t;
  }
  char error_buffer[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Only web addresses: another scheme (file:// and the like) would read
  // local data into a chat.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, curl);

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  t.answered = t.answered && t.status != 0;
  t.body_complete = code == CURLE_OK;
  if (code != CURLE_OK) t.error = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
  curl_easy_cleanup(curl);
  return t;
}

// Runs the blocking transfer on a thread of its own and resumes the task
// on its executor when it ends. (A named initiation rather than a capturing
// lambda: GCC 12 destroys such a lambda's captures twice inside co_await.)
struct FetchOnThread {
  template <class Handler>
  void operator()(Handler handler, std::string url, GifDownloadLimits limits) const {
    auto executor = asio::get_associated_executor(handler);
    // Keeps the runtime from running out of work while the transfer runs.
    auto work = asio::prefer(executor, asio::execution::outstanding_work.tracked);
    std::thread([url = std::move(url), limits, handler = std::move(handler), work = std::move(work)]() mutable {
      Transfer t = fetch(url, limits);
      asio::post(work, [handler = std::move(handler), t = std::move(t)]() mutable { std::move(handler)(std::move(t)); });
    }).detach();
  }
};

asio::awaitable<Transfer> fetch_off_workers(std::string url, GifDownloadLimits limits) {
  Transfer t = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Transfer)>(
      FetchOnThread{}, asio::use_awaitable, std::move(url), limits);
  co_return t;
}

std::filesystem::path temporary_beside(const std::filesystem::path& destination) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  auto name = destination.filename();
  name += ".part-" + std::to_string(random()) + "-" + std::to_string(counter++);
  return destination.parent_path() / name;
}

Result<void> save_atomically(const std::filesystem::path& destination, const std::string& body) {
  const auto temporary = temporary_beside(destination);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return fail("Failed to save GIF file: " + system_error_text(errno ? errno : EIO));
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    if (!out) {
      const int error = errno ? errno : EIO;
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return fail("Failed to save GIF file: " + system_error_text(error));
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, destination, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fail("Failed to save GIF file: " + system_error_text(error));
  }
  return {};
}

}  // namespace

std::string gif_cache_file_name(const std::string& gif_url) {
  if (sodium_init() < 0) return {};
  const std::string extension = gif_url.find(".gif") != std::string::npos ? "gif" : "jpg";
  return digest_hex(gif_url).substr(0, 16) + "." + extension;
}

asio::awaitable<Result<void>> download_gif(std::string gif_url, std::filesystem::path destination,
                                           GifDownloadLimits limits) {
  const Transfer t = co_await fetch_off_workers(gif_url, limits);
  if (!t.answered) co_return fail("Failed to download GIF: " + t.error);
  if (!success_status(t.status)) co_return fail("Failed to download GIF: HTTP " + status_text(t.status));
  if (!t.body_complete) co_return fail("Failed to read GIF data: " + t.error);
  co_return save_atomically(destination, t.body);
}

}  // namespace velbrook::host
