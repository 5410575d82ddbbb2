#pragma once
// The framework's own services (events, windows, application, paths), which
// the pages reach like any plug-in and which the capability's core entries allow.
#include "framework/plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry);

// The core services' permission sets and "core:default", which names them all.
PermissionSets core_permission_sets();

}  // namespace velbrook::framework
