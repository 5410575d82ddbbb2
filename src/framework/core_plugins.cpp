#include "core_plugins.hpp"

#include "app_plugin.hpp"
#include "event_plugin.hpp"
#include "path_plugin.hpp"
#include "window_plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry) {
  registry.add(std::make_unique<EventPlugin>());
  registry.add(std::make_unique<WindowPlugin>());
  registry.add(std::make_unique<AppPlugin>());
  registry.add(std::make_unique<PathPlugin>());
}

}  // namespace velbrook::framework
