/*
 * Serialises reply values and refusals to JSON text and gives Reply its once-only delivery. Every
 * copy of a Reply shares one State holding the sink and a sent flag, so the first copy to answer
 * wins, and when the last copy goes without an answer, State's destructor sends an error.
 */
#include "framework/invocation.hpp"

namespace velbrook::framework {

std::string reply_text(const nlohmann::json& value) {
  // Compact output (indent -1); invalid UTF-8 becomes U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string reply_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string refusal_text(const Error& refusal) {
  nlohmann::ordered_json payload{{"code", refusal_code(refusal.refusal)}, {"message", refusal.message}};
  if (refusal.items) payload.update({{"items_sent", refusal.items->sent}, {"items", refusal.items->total}});
  return reply_text(payload);
}

struct Reply::State {
  Sink sink;
  std::atomic<bool> sent{false};
  ~State() {
    if (!sent.exchange(true) && sink) sink(false, refusal_text(fail("The host dropped the request without an answer")));
  }
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Reply::send_text(bool ok, std::string payload_json) const {
  // exchange sets the flag and returns its old value in one step, so two threads answering at once
  // still deliver one answer.
  if (!state_ || state_->sent.exchange(true)) return;
  if (state_->sink) state_->sink(ok, std::move(payload_json));
}

bool Reply::sent() const { return state_ && state_->sent.load(); }

}  // namespace velbrook::framework
