#include "core_plugins.hpp"

#include "event_plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry) {
  registry.add(std::make_unique<EventPlugin>());
}

}  // namespace velbrook::framework
