/*
 * Registers the four framework services in a registry and builds the permission sets that cover
 * them. core_permission_sets adds the "core:default" set and sets for operations of services no
 * registry here holds, so the capability's core entries resolve even for those.
 */
#include "framework/core_plugins.hpp"

#include "framework/app_plugin.hpp"
#include "framework/event_plugin.hpp"
#include "framework/path_plugin.hpp"
#include "framework/window_plugin.hpp"

namespace velbrook::framework {

void add_core_plugins(PluginRegistry& registry) {
  registry.add(std::make_unique<EventPlugin>());
  registry.add(std::make_unique<WindowPlugin>());
  registry.add(std::make_unique<AppPlugin>());
  registry.add(std::make_unique<PathPlugin>());
}

// A throwaway registry is filled by add_core_plugins, so these sets come from the same services'
// own permissions() lists and cannot drift from what add_core_plugins registers; the registry is
// discarded on return.
PermissionSets core_permission_sets() {
  PluginRegistry core;
  add_core_plugins(core);
  PermissionSets sets = core.permission_sets();
  // "core:default" also grants the image, menu, resources, tray and webview
  // operations, which no service here offers: they pass the check and are
  // then answered "Command <name> not found".
  merge_permission_sets(
      sets,
      {
          {"core:default",
           {"core:app:default", "core:event:default", "core:image:default", "core:menu:default", "core:path:default",
            "core:resources:default", "core:tray:default", "core:webview:default", "core:window:default"}},
          {"core:image:default",
           {"plugin:image|new", "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba",
            "plugin:image|size"}},
          {"core:menu:default", {"plugin:menu|new", "plugin:menu|append", "plugin:menu|items", "plugin:menu|remove"}},
          {"core:resources:default", {"plugin:resources|close"}},
          {"core:tray:default",
           {"plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_tooltip"}},
          {"core:webview:default", {"plugin:webview|webview_position", "plugin:webview|webview_size"}},
      });
  // The merged sets hold both the services' own sets and the six added above; "core:default" lists
  // the names of the other nine sets.
  return sets;
}

}  // namespace velbrook::framework
