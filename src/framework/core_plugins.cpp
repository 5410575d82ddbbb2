#include "core_plugins.hpp"

#include "event_plugin.hpp"
#include "plugins/app_plugin.hpp"
#include "plugins/path_plugin.hpp"
#include "plugins/window_plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry) {
  registry.add(std::make_unique<EventPlugin>());
  registry.add(std::make_unique<WindowPlugin>());
  registry.add(std::make_unique<AppPlugin>());
  registry.add(std::make_unique<PathPlugin>());
}

}  // namespace velbrook::framework
