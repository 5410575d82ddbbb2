/*
 * Runs HTTP transfers on one background thread over a libcurl multi handle. start, cancel and
 * resume may be called from any thread; they queue commands under the mutex and wake the thread
 * with curl_multi_wakeup. The thread applies the queued commands, lets curl do the I/O, then turns
 * each finished transfer into a single on_done call. A Transfer holds one request's curl handles
 * and the state of the response being read. Its callbacks, which run on the client's thread, feed
 * on_head and on_data and mark redirects, which finish follows by giving the transfer a new easy
 * handle. The library, the multi handle and the thread are created only at the first start.
 */
#include "framework/net/http_client.hpp"

#include "framework/net/curl_library.hpp"
#include "framework/net/redirects.hpp"

#include "core/text.hpp"

#include <charconv>
#include <limits>

namespace velbrook::framework::http {

namespace {

// The longest wait of the client's thread while transfers run; curl's own
// timers (connect, stall) shorten it. With none running the thread sleeps
// until curl_multi_wakeup: an idle program is never woken by it.
constexpr int kBusyWaitMs = 1000;
// The largest int, about 24.8 days, is used as the idle timeout of curl_multi_poll.
constexpr int kIdleWaitMs = std::numeric_limits<int>::max();

// The failures in which the server never answered (see kUnreachable).
bool without_answer(CURLcode code) {
  // finish applies this only while no head has been delivered, so a receive error in the middle of
  // a body stays Refusal::Failed.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CONNECT_ERROR: return true;
    default: return false;
  }
}

}  // namespace

// Owned by transfers_ through a unique_ptr, whose fixed address is handed to curl as the private,
// header, write and prereq data; it must not move while it has an easy handle.
struct HttpClient::Transfer {
  TransferId id = 0;
  Request request;
  TransferHandlers handlers;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  // libcurl writes its message for a failure here; begin clears it for each new handle.
  char error[CURL_ERROR_SIZE] = {};

  // The response being read; a redirect answer starts it over.
  long status = 0;
  std::string status_text;
  HeaderList headers;
  bool head_sent = false;
  std::optional<std::uint64_t> announced_length;
  std::uint64_t received = 0;
  bool too_large = false;
  bool redirecting = false;
  // begin does not reset redirected or redirects, so they count across every hop of the transfer.
  bool redirected = false;
  int redirects = 0;
  bool paused = false;
  // Requests libcurl began for this transfer (see prereq_callback).
  int attempts = 0;

  // The easy handle leaves the multi handle before it is cleaned up; the pointers are nulled, so a
  // second call does nothing.
  void release_handle(const CurlLibrary& curl, CURLM* multi) {
    if (easy) {
      curl.multi_remove_handle(multi, easy);
      curl.easy_cleanup(easy);
      easy = nullptr;
    }
    if (header_list) {
      curl.slist_free_all(header_list);
      header_list = nullptr;
    }
  }

  void on_header_line(std::string_view line) {
    // A status line starts a new response (after a 100 Continue or a redirect), dropping the
    // headers read before it. "HTTP/1.1 404 Not Found" gives status 404 and text "Not Found";
    // "HTTP/2 200" gives 200 and no text.
    if (line.rfind("HTTP/", 0) == 0) {
      status = 0;
      status_text.clear();
      headers.clear();
      const auto space = line.find(' ');
      if (space != std::string_view::npos) {
        auto rest = line.substr(space + 1);
        // from_chars stops at the first non-digit; if no digits are read, status stays 0.
        std::from_chars(rest.data(), rest.data() + rest.size(), status);
        const auto reason = rest.find(' ');
        if (reason != std::string_view::npos) status_text = std::string(trim(rest.substr(reason + 1)));
      }
      return;
    }
    const auto content = trim(line);
    // The blank line that ends a header block; trim has removed its CRLF.
    if (content.empty()) {
      end_of_header_block();
      return;
    }
    // The raw line is checked, since content has lost its leading whitespace.
    if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {  // folded line
      headers.back().second += ' ';
      headers.back().second += content;
      return;
    }
    const auto colon = content.find(':');
    // A line without a colon is ignored.
    if (colon == std::string_view::npos) return;
    headers.emplace_back(std::string(trim(content.substr(0, colon))), std::string(trim(content.substr(colon + 1))));
  }

  void end_of_header_block() {
    if (status >= 100 && status < 200) return;  // an interim answer; the real one follows
    // A redirect is only marked when following is allowed and a Location header exists; otherwise
    // the 3xx itself becomes the answer.
    if (is_redirect(status) && request.max_redirects > 0 && find_header(headers, "location")) {
      redirecting = true;
      return;
    }
    // head_sent opens write_callback, so body bytes that arrive before this point are dropped.
    head_sent = true;
    ResponseHead head;
    head.status = status;
    head.status_text = status_text;
    head.headers = headers;
    head.url = request.url;
    head.redirected = redirected;
    if (const auto* length = find_header(headers, "content-length")) {
      std::uint64_t n = 0;
      auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), n);
      // The length counts only when the whole value is digits that fit: "12abc" or "" gives no
      // length.
      if (ec == std::errc() && end == length->data() + length->size()) head.content_length = n;
    }
    announced_length = head.content_length;
    if (handlers.on_head) handlers.on_head(head);
  }

  static size_t header_callback(char* data, size_t size, size_t count, void* self) {
    // Returning the full size tells libcurl the line was taken; any other count would end the
    // transfer.
    static_cast<Transfer*>(self)->on_header_line(std::string_view(data, size * count));
    return size * count;
  }

  // libcurl sends a request again by itself when a reused connection closes
  // before any answer, although the server may have carried the first one
  // out. A request that must not run twice is made once: a second attempt
  // ends the transfer without an answer instead.
  static int prereq_callback(void* self, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(self);
    // The first attempt goes ahead; any later one is aborted, and finish recognises this as
    // CURLE_ABORTED_BY_CALLBACK with attempts above 1.
    return t->attempts++ == 0 ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  static size_t write_callback(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    // Returning n lets the transfer go on while these bytes are thrown away.
    if (t->redirecting || !t->head_sent || !t->handlers.on_data) return n;  // a redirect's body is dropped
    if (const std::uint64_t limit = t->request.max_body_bytes) {
      // Returning less than was offered makes libcurl end the transfer.
      if (t->announced_length.value_or(0) > limit || t->received + n > limit) {
        t->too_large = true;
        return 0;
      }
    }
    // A false from on_data asks for a pause; the chunk is not counted, and libcurl offers it again
    // once resume unpauses the transfer.
    if (t->handlers.on_data(std::string_view(data, n))) {
      t->received += n;
      return n;
    }
    t->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
};

// open_library_ is called at each start until one succeeds.
HttpClient::HttpClient(LibraryOpener open_library) : open_library_(std::move(open_library)) {}

HttpClient::~HttpClient() { shutdown(); }

HttpClient::TransferId HttpClient::start(Request request, TransferHandlers handlers) {
  auto transfer = std::make_unique<Transfer>();
  transfer->request = std::move(request);
  transfer->handlers = std::move(handlers);
  TransferId id;
  // This stays the answer when the client is already stopping.
  Result<void> refused = fail("The HTTP client has stopped");
  {
    std::lock_guard lock(mutex_);
    // Refused requests still take an id, so every call returns a distinct one.
    id = next_id_++;
    transfer->id = id;
    if (!stopping_) {
      refused = start_thread_locked();
      if (refused) {
        commands_.push_back(Command{Command::Kind::Start, id, std::move(transfer)});
        // Wakes the thread's poll so the command is applied at once.
        curl_->multi_wakeup(static_cast<CURLM*>(multi_));
        return id;
      }
    }
  }
  // A refusal is answered outside the lock, on the calling thread, before start returns.
  if (transfer->handlers.on_done) transfer->handlers.on_done(refused);
  return id;
}

// Both are queued; apply ignores an id it no longer knows, such as one that has already finished.
void HttpClient::cancel(TransferId id) { post(Command{Command::Kind::Cancel, id, nullptr}); }
void HttpClient::resume(TransferId id) { post(Command{Command::Kind::Resume, id, nullptr}); }

// The library, the TLS libraries' set-up and the thread wait for the first
// request, so a start of the program that sends none does not pay for them.
Result<void> HttpClient::start_thread_locked() {
  if (multi_) return {};
  auto library = open_library_();
  // On failure multi_ stays null, so the next start tries again.
  if (!library) return fail(library.error());
  curl_ = library.value();
  multi_ = curl_->multi_init();
  if (!multi_) return fail("Cannot start the HTTP client: out of memory");
  thread_ = std::thread([this] { run(); });
  return {};
}

void HttpClient::post(Command command) {
  std::lock_guard lock(mutex_);
  if (stopping_ || !multi_) return;  // nothing was started, so nothing to cancel or resume
  commands_.push_back(std::move(command));
  curl_->multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::shutdown() {
  {
    std::lock_guard lock(mutex_);
    // A repeat call after the thread has been joined returns at once.
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    // Wakes the thread so run sees stopping_ and leaves its loop.
    if (multi_) curl_->multi_wakeup(static_cast<CURLM*>(multi_));
  }
  if (thread_.joinable()) thread_.join();
  // The multi handle is cleaned up only after the join, once the thread no longer uses it.
  if (multi_) {
    curl_->multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
  }
}

void HttpClient::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  std::deque<Command> batch;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // Swapping takes every queued command at once and leaves commands_ empty for new posts.
      batch.swap(commands_);
      // Commands swapped in just before the stop are not applied; they are answered after the
      // loop.
      if (stopping_) break;
    }
    for (auto& command : batch) apply(command);
    batch.clear();

    int running = 0;
    // All transfers' I/O and callbacks run here, on this thread.
    curl_->multi_perform(multi, &running);
    // Finished ids are gathered first and ended after the read loop, so handles are removed and
    // added only once reading has ended.
    std::vector<std::pair<TransferId, int>> done;
    int left = 0;
    while (CURLMsg* message = curl_->multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      // CURLINFO_PRIVATE returns the Transfer pointer that begin stored.
      curl_->easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
      if (t) done.emplace_back(t->id, message->data.result);
    }
    for (auto [id, code] : done) finish(id, code);
    curl_->multi_poll(multi, nullptr, 0, transfers_.empty() ? kIdleWaitMs : kBusyWaitMs, nullptr);
  }
  // Stopping: nothing that was asked for is left without an answer.
  const auto stopped = fail("The HTTP client has stopped");
  // Unapplied Start commands still own their transfer; Cancel and Resume commands carry none.
  for (auto& command : batch)
    if (command.transfer && command.transfer->handlers.on_done) command.transfer->handlers.on_done(stopped);
  while (!transfers_.empty()) end(transfers_.begin()->first, stopped);
}

void HttpClient::apply(Command& command) {
  switch (command.kind) {
    case Command::Kind::Start: {
      Transfer& t = *command.transfer;
      const TransferId id = t.id;
      // The map takes ownership before begin, which may call end and look the id up.
      transfers_[id] = std::move(command.transfer);
      begin(t);
      break;
    }
    case Command::Kind::Cancel:
      if (transfers_.count(command.id)) end(command.id, fail(std::string(kCancelled)));
      break;
    case Command::Kind::Resume: {
      auto it = transfers_.find(command.id);
      // Only a transfer that write_callback paused and that still has a handle is unpaused.
      if (it != transfers_.end() && it->second->paused && it->second->easy) {
        it->second->paused = false;
        curl_->easy_pause(it->second->easy, CURLPAUSE_CONT);
      }
      break;
    }
  }
}

// Also runs for each redirect hop: it resets the response state but leaves redirects, redirected
// and, except for POST and PATCH, attempts as they were.
void HttpClient::begin(Transfer& t) {
  const Request& r = t.request;
  CURL* easy = curl_->easy_init();
  if (!easy) {
    end(t.id, fail("Failed to fetch " + r.url + ": out of memory"));
    return;
  }
  t.easy = easy;
  t.status = 0;
  t.status_text.clear();
  t.headers.clear();
  t.head_sent = false;
  t.announced_length.reset();
  t.received = 0;
  t.too_large = false;
  t.redirecting = false;
  t.paused = false;
  t.error[0] = '\0';

  curl_->easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  // Only http and https are allowed; curl does not follow redirects itself, because finish counts
  // each hop and checks allow_redirect.
  curl_->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Timeouts must not use signals in a program with several threads.
  curl_->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_->easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error);
  curl_->easy_setopt(easy, CURLOPT_PRIVATE, &t);
  curl_->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::header_callback);
  curl_->easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write_callback);
  curl_->easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
  if (r.stall_timeout_s > 0) {
    // Below 1 byte per second for stall_timeout_s seconds, libcurl ends the transfer.
    curl_->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, r.stall_timeout_s);
  }
  // An empty string makes libcurl offer every encoding it supports and decode the answer.
  if (r.decode_content) curl_->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  if (!r.user_agent.empty()) curl_->easy_setopt(easy, CURLOPT_USERAGENT, r.user_agent.c_str());

  if (r.method == "GET") {
    curl_->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_->easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (r.method != "POST") curl_->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (r.body || r.method == "POST") {
      // A POST without a body sends an empty one of size 0.
      const std::string& body = r.body ? *r.body : std::string();
      curl_->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // libcurl keeps this pointer without copying; the body lives in t.request, which outlives
      // the handle.
      curl_->easy_setopt(easy, CURLOPT_POSTFIELDS, r.body ? r.body->data() : "");
    }
    if (r.method == "POST" || r.method == "PATCH") {
      // Only POST and PATCH get the one-attempt guard; each hop starts its count afresh.
      t.attempts = 0;
      curl_->easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::prereq_callback);
      curl_->easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    }
  }

  bool has_expect = false, has_content_type = false;
  for (const auto& [name, value] : r.headers) {
    has_expect = has_expect || iequals(name, "expect");
    has_content_type = has_content_type || iequals(name, "content-type");
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.header_list = curl_->slist_append(t.header_list, line.c_str());
  }
  // libcurl's own defaults that a fetch does not send.
  if (!has_expect) t.header_list = curl_->slist_append(t.header_list, "Expect:");
  if (!has_content_type) t.header_list = curl_->slist_append(t.header_list, "Content-Type:");
  curl_->easy_setopt(easy, CURLOPT_HTTPHEADER, t.header_list);

  curl_->multi_add_handle(static_cast<CURLM*>(multi_), easy);
}

void HttpClient::finish(TransferId id, int curl_code) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  Transfer& t = *it->second;
  const auto code = static_cast<CURLcode>(curl_code);

  // The Location header is resolved against the current URL.
  if (code == CURLE_OK && t.redirecting) {
    const std::string* location = find_header(t.headers, "location");
    const auto next = location ? resolve_url(t.request.url, *location) : std::nullopt;
    if (!next) {
      end(id, fail("Failed to fetch " + t.request.url + ": the redirect location cannot be read"));
      return;
    }
    // With max_redirects 2, the third redirect makes redirects 3, which exceeds 2 and fails.
    if (++t.redirects > t.request.max_redirects) {
      end(id, fail("Failed to fetch " + t.request.url + ": too many redirects"));
      return;
    }
    if (t.request.allow_redirect) {
      if (auto allowed = t.request.allow_redirect(*next); !allowed) {
        end(id, fail(allowed.error()));
        return;
      }
    }
    // follow_redirect rewrites t.request for the next hop, given the status.
    follow_redirect(t.request, t.status, *next);
    t.redirected = true;
    // The old handle is released before begin creates the next one.
    t.release_handle(*curl_, static_cast<CURLM*>(multi_));
    begin(t);
    return;
  }
  // Success needs a delivered head; a transfer that ends cleanly without one is handled below.
  if (code == CURLE_OK && t.head_sent) {
    end(id, {});
    return;
  }
  // libcurl's own message is preferred to the generic text for the code.
  std::string detail = t.error[0] ? std::string(t.error) : std::string(curl_->easy_strerror(code));
  // The checks below run in order, and a later one overrides an earlier one.
  Refusal refusal = Refusal::Failed;
  // libcurl ends a transfer whose head was cut off before its end without
  // an error: no answer came, and the request may still have been carried out.
  if (code == CURLE_OK) {
    detail = std::string(kUnreachable) + " (the server sent no answer)";
    refusal = Refusal::NoAnswer;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK && t.attempts > 1) {
    detail = std::string(kUnreachable) + " (the connection closed before an answer; the request is not sent again)";
    refusal = Refusal::NoAnswer;
  }
  if (!t.head_sent && without_answer(code)) {
    detail = std::string(kUnreachable) + " (" + detail + ")";
    refusal = Refusal::NoAnswer;
  }
  // Comes last because returning 0 from write_callback ends the transfer with a write error, which
  // would otherwise be the reported cause.
  if (t.too_large) {
    detail = "the body is larger than " + std::to_string(t.request.max_body_bytes) + " bytes";
    refusal = Refusal::Failed;
  }
  end(id, fail(refusal, "Failed to fetch " + t.request.url + ": " + detail));
}

// Each transfer's on_done runs once: here, or in start or run for transfers never applied. An id
// already ended is ignored, so a cancel after the end does nothing.
void HttpClient::end(TransferId id, const Result<void>& outcome) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  std::unique_ptr<Transfer> t = std::move(it->second);
  transfers_.erase(it);
  t->release_handle(*curl_, static_cast<CURLM*>(multi_));
  // The entry is erased and the handle released before the handler runs, on the client's thread.
  if (t->handlers.on_done) t->handlers.on_done(outcome);
}

}  // namespace velbrook::framework::http
