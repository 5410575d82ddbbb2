#pragma once
// The global-shortcut service "global-shortcut":
//   register {shortcuts: ["Ctrl+Shift+S", …], event}  -> null
//   unregister {shortcuts: […]}                       -> null (combinations not held are skipped)
//   is_registered {shortcut}                          -> whether this program holds it
// A press and then the release of a registered combination reach the window
// that registered it as the event `event` with {shortcut, id, state}, where
// state is "Pressed" or "Released". The host registers no shortcut of its own.
#include "framework/plugin.hpp"
#include "platform/global_hotkeys.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace velbrook::framework {

class GlobalShortcutPlugin : public Plugin {
 public:
  std::string_view name() const override { return "global-shortcut"; }
  PermissionSets permissions() const override;
  void start(App& app) override { app_ = &app; }
  void stop(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  struct Target {
    std::string text;     // as the page wrote it
    std::string label;    // the registering window
    std::string channel;  // its event name
  };

  void register_shortcuts(Invocation& inv);
  void unregister_shortcuts(Invocation& inv);
  void on_hotkey(int id, bool pressed);
  void release(const std::string& canonical);

  App* app_ = nullptr;
  std::unique_ptr<platform::GlobalHotkeys> backend_;  // opened at the first registration
  std::map<std::string, int> held_;                   // canonical text -> id; event-loop thread only
  std::mutex targets_mutex_;                          // the backend's thread reads the targets
  std::map<int, Target> targets_;
  int next_id_ = 1;
};

}  // namespace velbrook::framework
