#pragma once
// One call from a page: a host command or a plug-in operation, with the
// responder that answers it exactly once.
#include "framework/permission.hpp"

#include "core/result.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace velbrook::framework {

// The JSON text of a reply value; text that is not valid UTF-8 is replaced,
// not refused, so every answer can be sent.
std::string reply_text(const nlohmann::json& value);
std::string reply_text(const nlohmann::ordered_json& value);
// The JSON text of a refusal: {"code": <its Refusal's code>, "message": <its text>}.
std::string refusal_text(const Error& refusal);

// Answers one request exactly once, from any thread. A reply that is dropped
// without an answer answers with an error, so no page call is left waiting.
// The value is serialised by the thread that answers; an ordered_json keeps
// its keys in the order they were inserted.
class Reply {
 public:
  // Receives the answer's JSON text.
  using Sink = std::function<void(bool ok, std::string payload_json)>;

  Reply() = default;
  explicit Reply(Sink sink);

  template <class T = std::nullptr_t>
  void ok(const T& value = nullptr) const {
    if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>)
      send_text(true, reply_text(value));
    else
      send_text(true, reply_text(nlohmann::json(value)));
  }
  // A refusal crosses as {"code", "message"}: the page decides by the code.
  void error(const Error& refusal) const { send_text(false, refusal_text(refusal)); }
  void error(const std::string& text) const { error(fail(text)); }
  bool sent() const;

 private:
  void send_text(bool ok, std::string payload_json) const;

  struct State;
  std::shared_ptr<State> state_;
};

struct Invocation {
  std::string name;            // "send_text_to_window" or "plugin:fs|write_file"
  nlohmann::json args;         // the argument object (empty object when none was sent)
  bool bytes_payload = false;  // the page sent raw bytes instead of a JSON object
  std::string bytes;           // the raw bytes, when bytes_payload
  Caller caller;
  Reply reply;
};

}  // namespace velbrook::framework
