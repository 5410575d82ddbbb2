#pragma once
// An HTTP client on libcurl's multi interface, running on a thread of its
// own so that a slow or long transfer never holds a worker of the runtime.
// Redirects are followed here rather than by libcurl, so that every hop can
// be checked (scope, protocol) before anything is sent to it.
#include "core/result.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velbrook::framework::http {

struct CurlLibrary;
Result<const CurlLibrary*> curl_library();  // curl_library.hpp

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  std::string user_agent;      // empty: none
  bool decode_content = true;  // offer gzip/deflate/br and hand out decoded bytes
  int max_redirects = 20;      // 0: a redirect answer is handed out as it is
  long connect_timeout_ms = 30'000;
  // A transfer that receives less than one byte per second for this long fails (0: never).
  long stall_timeout_s = 0;
  // A body longer than this ends the transfer with an error once the limit
  // is passed, or before any byte when the announced length is longer (0: no limit).
  std::uint64_t max_body_bytes = 0;
  // Asked before a redirect is followed; an error ends the transfer with its text.
  std::function<Result<void>(const std::string& url)> allow_redirect;
};

struct ResponseHead {
  long status = 0;
  std::string status_text;
  HeaderList headers;
  std::string url;  // after redirects
  bool redirected = false;
  std::optional<std::uint64_t> content_length;  // as announced by the server
};

// Called on the client's thread, one at a time per transfer.
struct TransferHandlers {
  std::function<void(const ResponseHead&)> on_head;
  // Returns false to refuse the chunk for now: the transfer pauses and the
  // same bytes are offered again after resume().
  std::function<bool(std::string_view chunk)> on_data;
  // Exactly once, last. A cancelled transfer ends with kCancelled.
  std::function<void(const Result<void>&)> on_done;
};

inline constexpr std::string_view kCancelled = "Request cancelled";
// Part of the error text of a transfer that got no answer at all: the name
// did not resolve, nothing accepted the connection, or it broke or timed out
// before the status line (or before the end of the head). Such an error is Refusal::NoAnswer, which the
// pages tell apart; the words are for the log.
inline constexpr std::string_view kUnreachable = "the server cannot be reached";

class HttpClient {
 public:
  using TransferId = std::uint64_t;

  // How the client gets libcurl at its first request; a failure fails that
  // request (and each later one) with the loader's error text.
  using LibraryOpener = std::function<Result<const CurlLibrary*>()>;

  explicit HttpClient(LibraryOpener open_library = curl_library);
  ~HttpClient();  // ends every transfer that is still running
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Any thread. The request is sent from the client's thread.
  TransferId start(Request request, TransferHandlers handlers);
  void cancel(TransferId id);
  void resume(TransferId id);
  // Ends all transfers (on_done with an error) and joins the thread.
  void shutdown();

 private:
  struct Transfer;
  struct Command {
    enum class Kind { Start, Cancel, Resume } kind;
    TransferId id = 0;
    std::unique_ptr<Transfer> transfer;
  };

  Result<void> start_thread_locked();  // mutex_ held
  void run();
  void post(Command command);
  void apply(Command& command);
  void begin(Transfer& transfer);
  void finish(TransferId id, int curl_code);
  void end(TransferId id, const Result<void>& outcome);

  LibraryOpener open_library_;
  const CurlLibrary* curl_ = nullptr;  // set with multi_
  void* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<Command> commands_;
  bool stopping_ = false;
  std::uint64_t next_id_ = 1;
  std::map<TransferId, std::unique_ptr<Transfer>> transfers_;  // client thread only
};

}  // namespace velbrook::framework::http
