#include "invocation.hpp"

namespace velbrook::framework {

struct Reply::State {
  Sink sink;
  std::atomic<bool> sent{false};
  ~State() {
    if (!sent.exchange(true) && sink) sink(false, "The host dropped the request without an answer");
  }
};

Reply::Reply(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

void Reply::send(bool ok, const nlohmann::json& payload) const {
  if (!state_ || state_->sent.exchange(true)) return;
  if (state_->sink) state_->sink(ok, payload);
}

bool Reply::sent() const { return state_ && state_->sent.load(); }

}  // namespace velbrook::framework
