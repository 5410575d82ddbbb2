#include "services.hpp"

#include "framework/plugins/log_plugin.hpp"

namespace velbrook::host {

namespace {
// A service whose operations are not built yet: it holds its place in the
// registry, and the pages' calls of it answer "Command <name> not found".
class UnbuiltService : public framework::Plugin {
 public:
  explicit UnbuiltService(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};
}  // namespace

void register_services(framework::AppBuilder& builder) {
  builder.plugin(std::make_unique<framework::LogPlugin>("velbrook"));
  for (const char* name : {"single-instance", "dialog", "process", "updater", "autostart", "shell", "fs",
                           "clipboard-manager", "global-shortcut", "window-state", "machine-uid", "http", "os",
                           "clipboard", "opener"})
    builder.plugin(std::make_unique<UnbuiltService>(name));
}

}  // namespace velbrook::host
