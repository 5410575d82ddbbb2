/*
 * Answers the page's event operations: it checks event names, hands out listener ids and passes
 * emits to the App, either to every window or to the window with one label. invoke returns true
 * for an operation it handled, even when it answered with an error, and false for any other name.
 * permissions() offers one set with all four operations and two narrower sets.
 */
#include "framework/event_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"

#include <cctype>

namespace velbrook::framework {

namespace {
// An event name is non-empty and made only of characters std::isalnum accepts plus '-', '/', ':'
// and '_'; "app:ready" passes, "app ready" fails on the space. The cast to unsigned char keeps
// isalnum defined for bytes above 0x7f.
bool valid_event_name(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}
}  // namespace

bool EventPlugin::invoke(App& app, const std::string& operation, Invocation& inv) {
  const auto& args = inv.args;
  if (operation == "listen") {
    const auto read = read_operation_args(inv, operation, {{"event", ArgType::String}});
    // The call counts as handled when its arguments cannot be read, so no further answer is given
    // here.
    if (!read) return true;
    if (!valid_event_name(read->string("event"))) {
      inv.reply.error("invalid args `event` for command `listen`: expected a valid event name");
      return true;
    }
    // Ids start at 1 and rise by one for each listen; the atomic counter keeps them distinct when
    // several threads invoke at once. Nothing here stores the id, and unlisten answers ok for any
    // arguments.
    inv.reply.ok(next_listener_++);
    return true;
  }
  if (operation == "unlisten") {
    inv.reply.ok();
    return true;
  }
  if (operation == "emit" || operation == "emit_to") {
    const auto read = read_operation_args(inv, operation, {{"event", ArgType::String}});
    if (!read) return true;
    const std::string& event = read->string("event");
    if (!valid_event_name(event)) {
      inv.reply.error("invalid args `event` for command `" + operation + "`: expected a valid event name");
      return true;
    }
    // A missing payload is passed on as JSON null.
    const auto payload = args.value("payload", nlohmann::json());
    if (operation == "emit") {
      app.emit(event, payload);
    } else {
      const auto& target = args.value("target", nlohmann::json());
      // The target may be a bare label or an object with a "label" field: "main" and {"label":
      // "main"} both give "main".
      std::string label = target.is_string() ? target.get<std::string>() : target.value("label", std::string());
      if (label.empty()) {
        inv.reply.error("invalid args `target` for command `emit_to`: expected a window label");
        return true;
      }
      app.emit_to(label, event, payload);
    }
    inv.reply.ok();
    return true;
  }
  // Not an event operation: the caller looks elsewhere.
  return false;
}

PermissionSets EventPlugin::permissions() const {
  return {
      {"core:event:default",
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to"}},
      {"core:event:allow-emit", {"plugin:event|emit", "plugin:event|emit_to"}},
      {"core:event:allow-listen", {"plugin:event|listen", "plugin:event|unlisten"}},
  };
}

}  // namespace velbrook::framework
