/*
 * Holds system-wide key combinations for the pages and forwards their presses to the pages as
 * events. A registration parses and checks every text first, opens the platform backend on first
 * use, then grabs each combination under a fresh id. held_ maps the canonical text to that id, and
 * targets_ maps the id to its window and event name. The backend calls on_hotkey, which reads
 * targets_ only under its mutex; held_ is touched only from invoke and stop.
 */
#include "framework/plugins/global_shortcut/global_shortcut_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"
#include "framework/plugins/event_channel.hpp"
#include "framework/plugins/global_shortcut/shortcut_text.hpp"

#include <vector>

namespace velbrook::framework {

using nlohmann::json;

namespace {}  // namespace

void GlobalShortcutPlugin::stop(App&) {
  backend_.reset();  // its thread releases every grab
  held_.clear();
}

bool GlobalShortcutPlugin::invoke(App&, const std::string& operation, Invocation& inv) {
  if (operation == "register") {
    register_shortcuts(inv);
  } else if (operation == "unregister") {
    unregister_shortcuts(inv);
  } else if (operation == "is_registered") {
    const auto args = read_operation_args(inv, operation, {{"shortcut", ArgType::String}});
    if (!args) return true;
    auto combo = parse_shortcut(args->string("shortcut"));
    if (!combo) {
      inv.reply.error(combo.error());
      return true;
    }
    // Held combinations are looked up by canonical text, so "shift+ctrl+s" matches a registration
    // written "Ctrl+Shift+S".
    inv.reply.ok(held_.count(canonical_shortcut(combo.value())) > 0);
  } else {
    return false;
  }
  return true;
}

void GlobalShortcutPlugin::register_shortcuts(Invocation& inv) {
  const auto args =
      read_operation_args(inv, "register", {{"shortcuts", ArgType::StringList}, {"event", ArgType::String}});
  if (!args) return;
  const auto& texts = args->string_list("shortcuts");
  if (texts.empty()) {
    inv.reply.error("invalid args `shortcuts` for command `register`: expected a list of shortcut texts");
    return;
  }
  const std::string& channel = args->string("event");
  if (!is_event_channel(channel)) {
    inv.reply.error("invalid args `event` for command `register`: expected an event name");
    return;
  }
  // Every text is read and checked before anything is grabbed.
  std::vector<std::pair<std::string, platform::HotkeyCombo>> wanted;
  for (const auto& text : texts) {
    auto combo = parse_shortcut(text);
    if (!combo) {
      inv.reply.error(combo.error());
      return;
    }
    const auto canonical = canonical_shortcut(combo.value());
    // A combination already held refuses the whole call, even when it is written differently,
    // because both sides are compared in canonical form.
    if (held_.count(canonical)) {
      inv.reply.error("Shortcut " + text + " is already registered");
      return;
    }
    // Duplicates within one call are caught here, before any grab, so they never leave a half-done
    // registration to undo.
    for (const auto& [t, c] : wanted)
      if (canonical_shortcut(c) == canonical) {
        inv.reply.error("Shortcut " + text + " is listed twice");
        return;
      }
    wanted.emplace_back(text, combo.value());
  }
  if (!backend_) {
    std::string error;
    // The callback captures this; the backend is owned by the plugin and reset in stop.
    backend_ = platform::open_global_hotkeys([this](int id, bool pressed) { on_hotkey(id, pressed); }, error);
    if (!backend_) {
      inv.reply.error("Global shortcuts are not available: " + error);
      return;
    }
  }

  std::vector<std::string> grabbed;
  for (const auto& [text, combo] : wanted) {
    const int id = next_id_++;
    {
      std::lock_guard lock(targets_mutex_);
      // The target is recorded before the grab, so a press that arrives right after the grab
      // already finds its window and event.
      targets_[id] = Target{text, inv.caller.window_label, channel};
    }
    if (auto why = backend_->grab(id, combo); !why.empty()) {
      {
        std::lock_guard lock(targets_mutex_);
        targets_.erase(id);
      }
      // A failed grab releases every combination this call already grabbed, so the call ends up
      // holding either all of its texts or none of them.
      for (const auto& canonical : grabbed) release(canonical);
      inv.reply.error("Failed to register shortcut " + text + ": " + why);
      return;
    }
    const auto canonical = canonical_shortcut(combo);
    held_[canonical] = id;
    grabbed.push_back(canonical);
  }
  inv.reply.ok();
}

void GlobalShortcutPlugin::unregister_shortcuts(Invocation& inv) {
  const auto args = read_operation_args(inv, "unregister", {{"shortcuts", ArgType::StringList}});
  if (!args) return;
  const auto& texts = args->string_list("shortcuts");
  if (texts.empty()) {
    inv.reply.error("invalid args `shortcuts` for command `unregister`: expected a list of shortcut texts");
    return;
  }
  // All texts are parsed before any release, so one bad text leaves every registration in place;
  // texts that are not held are skipped by release.
  std::vector<std::string> canonicals;
  for (const auto& text : texts) {
    auto combo = parse_shortcut(text);
    if (!combo) {
      inv.reply.error(combo.error());
      return;
    }
    canonicals.push_back(canonical_shortcut(combo.value()));
  }
  for (const auto& canonical : canonicals) release(canonical);
  inv.reply.ok();
}

void GlobalShortcutPlugin::release(const std::string& canonical) {
  auto it = held_.find(canonical);
  if (it == held_.end()) return;
  const int id = it->second;
  held_.erase(it);
  if (backend_) backend_->release(id);
  std::lock_guard lock(targets_mutex_);
  targets_.erase(id);
}

void GlobalShortcutPlugin::on_hotkey(int id, bool pressed) {
  Target target;
  {
    std::lock_guard lock(targets_mutex_);
    auto it = targets_.find(id);
    // An id with no target (already released) or a plugin not yet started produces no event.
    if (it == targets_.end() || !app_) return;
    target = it->second;
  }
  app_->emit_to(target.label, target.channel,
                {{"shortcut", target.text}, {"id", id}, {"state", pressed ? "Pressed" : "Released"}});
}

// The default set grants nothing; each operation needs its own permission.
PermissionSets GlobalShortcutPlugin::permissions() const {
  return {
      {"global-shortcut:default", {}},
      {"global-shortcut:allow-is-registered", {"plugin:global-shortcut|is_registered"}},
      {"global-shortcut:allow-register", {"plugin:global-shortcut|register"}},
      {"global-shortcut:allow-unregister", {"plugin:global-shortcut|unregister"}},
  };
}

}  // namespace velbrook::framework
