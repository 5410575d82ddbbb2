#pragma once
// The framework's own services (events, windows, application, paths), which
// the pages reach like any plug-in and which the capability's core entries allow.
#include "plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry);

}  // namespace velbrook::framework
