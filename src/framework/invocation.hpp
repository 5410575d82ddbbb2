#pragma once
// One call from a page: a host command or a plug-in operation, with the
// responder that answers it exactly once.
#include "permission.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace velbrook::framework {

// Answers one request exactly once, from any thread. A reply that is dropped
// without an answer answers with an error, so no page call is left waiting.
class Reply {
 public:
  using Sink = std::function<void(bool ok, const nlohmann::json& payload)>;

  Reply() = default;
  explicit Reply(Sink sink);

  void ok(const nlohmann::json& value = nullptr) const { send(true, value); }
  void error(const std::string& text) const { send(false, text); }
  void send(bool ok, const nlohmann::json& payload) const;
  bool sent() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string name;           // "send_text_to_window" or "plugin:fs|write_file"
  nlohmann::json args;        // the argument object (empty object when none was sent)
  bool bytes_payload = false; // the page sent raw bytes instead of a JSON object
  std::string bytes;          // the raw bytes, when bytes_payload
  Caller caller;
  Reply reply;
};

}  // namespace velbrook::framework
