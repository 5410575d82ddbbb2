#include "global_shortcut_plugin.hpp"

#include "framework/app.hpp"
#include "framework/plugins/event_channel.hpp"
#include "shortcut_text.hpp"

#include <vector>

namespace velbrook::framework {

using nlohmann::json;

namespace {

std::optional<std::vector<std::string>> read_texts(const json& args) {
  const auto it = args.find("shortcuts");
  if (it == args.end() || !it->is_array() || it->empty()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& s : *it) {
    if (!s.is_string()) return std::nullopt;
    out.push_back(s.get<std::string>());
  }
  return out;
}

}  // namespace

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
    const auto text = inv.args.find("shortcut");
    if (text == inv.args.end() || !text->is_string()) {
      inv.reply.error("invalid args `shortcut` for command `is_registered`: expected a string");
      return true;
    }
    auto combo = parse_shortcut(text->get<std::string>());
    if (!combo) {
      inv.reply.error(combo.error());
      return true;
    }
    inv.reply.ok(held_.count(canonical_shortcut(combo.value())) > 0);
  } else {
    return false;
  }
  return true;
}

void GlobalShortcutPlugin::register_shortcuts(Invocation& inv) {
  const auto texts = read_texts(inv.args);
  if (!texts) {
    inv.reply.error("invalid args `shortcuts` for command `register`: expected a list of shortcut texts");
    return;
  }
  const auto channel = inv.args.find("event");
  if (channel == inv.args.end() || !is_event_channel(*channel)) {
    inv.reply.error("invalid args `event` for command `register`: expected an event name");
    return;
  }
  // Every text is read and checked before anything is grabbed.
  std::vector<std::pair<std::string, platform::HotkeyCombo>> wanted;
  for (const auto& text : *texts) {
    auto combo = parse_shortcut(text);
    if (!combo) {
      inv.reply.error(combo.error());
      return;
    }
    const auto canonical = canonical_shortcut(combo.value());
    if (held_.count(canonical)) {
      inv.reply.error("Shortcut " + text + " is already registered");
      return;
    }
    for (const auto& [t, c] : wanted)
      if (canonical_shortcut(c) == canonical) {
        inv.reply.error("Shortcut " + text + " is listed twice");
        return;
      }
    wanted.emplace_back(text, combo.value());
  }
  if (!backend_) {
    std::string error;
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
      targets_[id] = Target{text, inv.caller.window_label, channel->get<std::string>()};
    }
    if (auto why = backend_->grab(id, combo); !why.empty()) {
      {
        std::lock_guard lock(targets_mutex_);
        targets_.erase(id);
      }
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
  const auto texts = read_texts(inv.args);
  if (!texts) {
    inv.reply.error("invalid args `shortcuts` for command `unregister`: expected a list of shortcut texts");
    return;
  }
  std::vector<std::string> canonicals;
  for (const auto& text : *texts) {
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
    if (it == targets_.end() || !app_) return;
    target = it->second;
  }
  app_->emit_to(target.label, target.channel,
                {{"shortcut", target.text}, {"id", id}, {"state", pressed ? "Pressed" : "Released"}});
}

}  // namespace velbrook::framework
