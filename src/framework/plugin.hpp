#pragma once
// A named plug-in service that pages reach as "plugin:<name>|<operation>".
#include "framework/invocation.hpp"
#include "framework/permission_sets.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The registered name, e.g. "fs", "global-shortcut".
  virtual std::string_view name() const = 0;
  // The permission identifiers this service defines, which the capability
  // names to let the pages call its operations.
  virtual PermissionSets permissions() const { return {}; }
  // Called on the event-loop thread when the application starts, in
  // registration order, before any window is created.
  virtual void start(App&) {}
  // Called on the event-loop thread once the last window is gone, before the
  // process exits.
  virtual void stop(App&) {}
  // Handles one permitted operation on the event-loop thread. Returns false
  // for an operation this service does not have; the framework then answers
  // "Command <name> not found". Long work goes to the runtime and replies later.
  virtual bool invoke(App&, const std::string& operation, Invocation&) { return false; }
};

class PluginRegistry {
 public:
  void add(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
  Plugin* find(std::string_view name) const {
    for (const auto& p : plugins_)
      if (p->name() == name) return p.get();
    return nullptr;
  }
  template <class T>
  T* find_as(std::string_view name) const {
    return dynamic_cast<T*>(find(name));
  }
  const std::vector<std::unique_ptr<Plugin>>& all() const { return plugins_; }
  // Every service's permission sets together; an identifier that two
  // services define is a build fault (std::runtime_error).
  PermissionSets permission_sets() const;

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace velbrook::framework
