/*
 * Carries a page's fetch through four operations on a table of Fetch records keyed by a growing id
 * and owned by the calling window. fetch checks the arguments and stores a record. fetch_send
 * starts the transfer on the application's HTTP client; the client's handlers take mutex_ and
 * answer the stored send or read reply. fetch_read_body drains buffered bytes or waits for them,
 * and fetch_cancel ends the request. A record is erased once the page has had the final chunk or
 * the error, when it is cancelled, or when drop_idle finds it idle; fetch_send must come before
 * fetch_read_body.
 */
#include "framework/base64.hpp"

#include "framework/command_args.hpp"
#include "framework/plugins/http/http_plugin.hpp"

#include "framework/plugins/http/fetch_args.hpp"
#include "framework/app.hpp"
#include "framework/permission.hpp"

#include <algorithm>
#include <vector>

namespace velbrook::framework {

using nlohmann::json;

// One request's state, shared between the table and the transfer handlers, so it outlives its
// erasure from fetches_ while a transfer still runs; the operations and handlers change it under
// mutex_.
struct HttpPlugin::Fetch {
  std::string owner;  // the window label of the page that made the request
  http::Request request;
  // Set by the first fetch_send, so a second fetch_send on the same request is refused.
  bool sent = false;
  bool cancelled = false;
  bool finished = false;
  // Set when on_data refuses bytes at kBufferLimit; read_body resumes the transfer after it
  // empties the buffer.
  bool paused = false;
  std::optional<Error> error;  // with its refusal: a page tells a transfer without an answer apart
  // Stays 0 until client_->start returns, and the cancel paths call the client only for a nonzero
  // id.
  http::HttpClient::TransferId transfer = 0;
  std::optional<Reply> send_reply;  // waits for the status and headers
  // With a body limit: the body's byte count up to which the head waits for
  // the whole body, and the head once it has come.
  std::optional<size_t> inline_limit;
  std::optional<nlohmann::json> held_head;
  std::optional<Reply> read_reply;  // waits for body bytes
  std::string buffer;               // body bytes not yet handed to the page
  std::chrono::steady_clock::time_point last_used = std::chrono::steady_clock::now();

  // drop_idle keeps any request that still has an answer outstanding, however long it has been
  // idle.
  bool waiting() const { return send_reply.has_value() || read_reply.has_value(); }
};

namespace {

json head_json(const http::ResponseHead& head) {
  json headers = json::array();
  // Headers go as [name, value] pairs, which keeps their order and any repeated names.
  for (const auto& [n, v] : head.headers) headers.push_back(json::array({n, v}));
  return {{"status", head.status},
          {"status_text", head.status_text},
          {"headers", std::move(headers)},
          {"url", head.url},
          {"redirected", head.redirected}};
}

// Takes the buffered bytes and empties the buffer, so each byte reaches the page only once.
json chunk_json(std::string& buffer, bool done) {
  json out = {{"chunk", velbrook::encode_base64(buffer)}, {"done", done}};
  buffer.clear();
  return out;
}

// Answers the held head alone: the body is read as usual.
void release_head(std::optional<Reply>& send_reply, std::optional<json>& head) {
  send_reply->ok(*head);
  send_reply.reset();
  head.reset();
}

}  // namespace

void HttpPlugin::start(App& app) { client_ = &app.http(); }

// Returns true for the service's four operations, even when their arguments are refused, and false
// for any other operation.
bool HttpPlugin::invoke(App& app, const std::string& operation, Invocation& inv) {
  if (operation == "fetch") {
    fetch(app, inv);
    return true;
  }
  if (operation == "fetch_send") {
    const auto args =
        read_operation_args(inv, operation, {{"rid", ArgType::Handle}, {"body_limit", ArgType::OptionalHandle}});
    if (args) send(inv, args->handle("rid"), args->optional_handle("body_limit"));
    return true;
  }
  if (operation != "fetch_read_body" && operation != "fetch_cancel") return false;
  const auto args = read_operation_args(inv, operation, {{"rid", ArgType::Handle}});
  if (!args) return true;
  const Rid id = args->handle("rid");
  if (operation == "fetch_read_body")
    read_body(inv, id);
  else
    cancel(inv, id);
  return true;
}

void HttpPlugin::fetch(App& app, Invocation& inv) {
  auto request = http::parse_fetch_args(inv.args, app.context().capability);
  if (!request) {
    inv.reply.error(request.error());
    return;
  }
  const Capability* capability = &app.context().capability;
  // Redirect targets are checked with check_http_url against the same capability as the first URL.
  request.value().allow_redirect = [capability](const std::string& url) { return check_http_url(*capability, url); };
  // For example, product "Notes" and version "2.1" give the agent "Notes/2.1".
  request.value().user_agent = app.context().product_name + "/" + app.context().version;

  // Idle requests are swept on each new fetch; drop_idle takes mutex_ itself, so it must run
  // before the lock below.
  drop_idle();
  auto f = std::make_shared<Fetch>();
  f->owner = inv.caller.window_label;
  f->request = std::move(request.value());
  Rid rid;
  {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and only grow, so an erased id is not handed to a later request.
    rid = next_rid_++;
    fetches_[rid] = f;
  }
  inv.reply.ok(rid);
}

std::shared_ptr<HttpPlugin::Fetch> HttpPlugin::find(Invocation& inv, Rid rid) {
  auto it = fetches_.find(rid);
  // A request that belongs to another window is reported as missing, the same as an unknown id.
  // Callers hold mutex_.
  if (it == fetches_.end() || it->second->owner != inv.caller.window_label) {
    inv.reply.error("invalid args `rid`: no request " + std::to_string(rid));
    return nullptr;
  }
  // Each successful lookup counts as use for drop_idle.
  it->second->last_used = std::chrono::steady_clock::now();
  return it->second;
}

void HttpPlugin::send(Invocation& inv, Rid rid, std::optional<std::uint64_t> body_limit) {
  std::shared_ptr<Fetch> f;
  {
    std::lock_guard lock(mutex_);
    f = find(inv, rid);
    if (!f) return;
    if (f->sent) {
      inv.reply.error("request " + std::to_string(rid) + " was sent already");
      return;
    }
    f->sent = true;
    // The reply is kept and answered later by on_head, on_data or on_done.
    f->send_reply = inv.reply;
    // Held bodies stay below the size at which the transfer pauses.
    if (body_limit) f->inline_limit = static_cast<size_t>(std::min<std::uint64_t>(*body_limit, kBufferLimit));
  }

  http::TransferHandlers handlers;
  // With a body limit the head is held for on_data or on_done; without one it answers fetch_send
  // at once. If send_reply is empty, the head arrived after that reply was already answered or
  // cancelled.
  handlers.on_head = [this, f](const http::ResponseHead& head) {
    std::lock_guard lock(mutex_);
    if (!f->send_reply) return;
    if (f->inline_limit) {
      f->held_head = head_json(head);
      return;
    }
    json out = head_json(head);
    f->send_reply->ok(out);
    f->send_reply.reset();
  };
  handlers.on_data = [this, f](std::string_view chunk) {
    std::lock_guard lock(mutex_);
    // Bytes of a cancelled request are accepted and dropped, so the transfer does not pause.
    if (f->cancelled) return true;
    // The size is checked before appending, so the buffer can pass kBufferLimit by one chunk.
    // Returning false marks the transfer paused until read_body resumes it.
    if (f->buffer.size() >= kBufferLimit) {
      f->paused = true;
      return false;
    }
    f->buffer.append(chunk);
    // A body that reaches the inline limit releases the head without a body. The limit is clamped
    // to kBufferLimit, so this happens before the transfer would pause: a body_limit of 10 MiB
    // becomes 4 MiB, and a 6 MiB body releases the head once 4 MiB are buffered.
    if (f->held_head && f->buffer.size() >= *f->inline_limit) release_head(f->send_reply, f->held_head);
    // A waiting read takes everything buffered so far.
    if (f->read_reply) {
      f->read_reply->ok(chunk_json(f->buffer, false));
      f->read_reply.reset();
    }
    return true;
  };
  handlers.on_done = [this, f, rid](const Result<void>& outcome) {
    std::lock_guard lock(mutex_);
    f->finished = true;
    if (!outcome) f->error = outcome.failure();
    // A held head at a successful end means the whole body stayed under the limit, so head and
    // body answer fetch_send together and the request is over. On failure the head goes alone and
    // the error waits for a read.
    if (f->held_head) {
      if (f->error) {
        release_head(f->send_reply, f->held_head);
        return;
      }
      json out = std::move(*f->held_head);
      out["body"] = velbrook::encode_base64(f->buffer);
      f->held_head.reset();
      f->buffer.clear();
      f->send_reply->ok(out);
      f->send_reply.reset();
      fetches_.erase(rid);
      return;
    }
    // A transfer that ended without a head got no answer, as the client says.
    const Error error = f->error.value_or(fail(Refusal::NoAnswer, "Failed to fetch " + f->request.url + ": " +
                                                                      std::string(http::kUnreachable) +
                                                                      " (the server sent no answer)"));
    // A send_reply that is still waiting here means no head came, so fetch_send gets the error.
    if (f->send_reply) {
      f->send_reply->error(error);
      f->send_reply.reset();
    }
    // A waiting read gets the error, or the remaining bytes with done set. Without a waiting read,
    // finished and error keep the outcome for read_body.
    if (f->read_reply) {
      if (f->error)
        f->read_reply->error(*f->error);
      else
        f->read_reply->ok(chunk_json(f->buffer, true));
      f->read_reply.reset();
      fetches_.erase(rid);
    }
  };

  // mutex_ is not held while starting, because the handlers take it themselves.
  const auto transfer = client_->start(f->request, std::move(handlers));
  std::lock_guard lock(mutex_);
  f->transfer = transfer;
  // A cancel that came before the id was stored could not reach the client, so the transfer is
  // cancelled here.
  if (f->cancelled) client_->cancel(transfer);
}

void HttpPlugin::read_body(Invocation& inv, Rid rid) {
  std::lock_guard lock(mutex_);
  auto f = find(inv, rid);
  if (!f) return;
  // A send_reply that is still set means fetch_send has not been answered; the body can be read
  // only after the head.
  if (!f->sent || f->send_reply) {
    inv.reply.error("request " + std::to_string(rid) + " has no response yet");
    return;
  }
  if (f->read_reply) {
    inv.reply.error("request " + std::to_string(rid) + " is being read already");
    return;
  }
  // Buffered bytes go first, even after a failure, and the error comes on the next read. For
  // example, a transfer that failed with 10 bytes buffered answers those bytes with done false,
  // then the error, and only then erases the request.
  if (!f->buffer.empty()) {
    const bool done = f->finished && !f->error;
    inv.reply.ok(chunk_json(f->buffer, done));
    if (done) fetches_.erase(rid);
    // Emptying the buffer lets a paused transfer go on.
    if (f->paused) {
      f->paused = false;
      client_->resume(f->transfer);
    }
    return;
  }
  if (f->finished) {
    if (f->error)
      inv.reply.error(*f->error);
    else
      inv.reply.ok(chunk_json(f->buffer, true));
    fetches_.erase(rid);
    return;
  }
  // With nothing buffered and the transfer not finished, the read waits for on_data or on_done.
  f->read_reply = inv.reply;
}

// Both waiting answers get the cancelled error, and the record is erased at once. The handlers
// keep their own pointer, and cancelled makes on_data drop any further bytes.
void HttpPlugin::cancel(Invocation& inv, Rid rid) {
  std::lock_guard lock(mutex_);
  auto it = fetches_.find(rid);
  // Cancelling a request that has already ended (or was never made) does nothing.
  if (it == fetches_.end() || it->second->owner != inv.caller.window_label) {
    inv.reply.ok();
    return;
  }
  auto f = it->second;
  fetches_.erase(it);
  f->cancelled = true;
  for (auto* waiting : {&f->send_reply, &f->read_reply}) {
    if (*waiting) (*waiting)->error(std::string(http::kCancelled));
    waiting->reset();
  }
  f->buffer.clear();
  // Only a transfer that was started and has not ended is cancelled at the client; a request that
  // was never sent just disappears.
  if (f->sent && !f->finished && f->transfer) client_->cancel(f->transfer);
  inv.reply.ok();
}

void HttpPlugin::drop_idle() {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  for (auto it = fetches_.begin(); it != fetches_.end();) {
    auto& f = it->second;
    // Requests unused for kIdleLimit (five minutes) and with no answer waiting are cancelled and
    // erased.
    if (f->waiting() || now - f->last_used < kIdleLimit) {
      ++it;
      continue;
    }
    f->cancelled = true;
    f->buffer.clear();
    if (f->sent && !f->finished && f->transfer) client_->cancel(f->transfer);
    it = fetches_.erase(it);
  }
}

PermissionSets HttpPlugin::permissions() const {
  // One set grants all four operations; none of them is granted on its own.
  return {
      {"http:default",
       {"plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body", "plugin:http|fetch_cancel"}},
  };
}

}  // namespace velbrook::framework
