/*
 * Collects every plug-in's permission sets in registration order; a duplicate identifier throws
 * out of the merge.
 */
#include "framework/plugin.hpp"

namespace velbrook::framework {

PermissionSets PluginRegistry::permission_sets() const {
  PermissionSets sets;
  for (const auto& plugin : plugins_) merge_permission_sets(sets, plugin->permissions());
  return sets;
}

}  // namespace velbrook::framework
