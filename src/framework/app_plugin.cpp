/*
 * Answers the app service's page requests with the product's version, name, identifier and
 * accepted user settings from the app context, and grants all four in one default permission set.
 */
#include "framework/app_plugin.hpp"

#include "framework/app.hpp"

namespace velbrook::framework {

// Returns false for any other op, telling the caller the name is not known; each known op replies
// ok at once.
bool AppPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  const auto& context = app.context();
  if (op == "version")
    inv.reply.ok(context.version);
  else if (op == "name")
    inv.reply.ok(context.product_name);
  else if (op == "identifier")
    inv.reply.ok(context.identifier);
  // The user's accepted overrides of the built-in settings.
  else if (op == "settings")
    inv.reply.ok(context.user_settings);
  else
    return false;
  return true;
}

// Each id is "plugin:app|" plus one op that invoke handles.
PermissionSets AppPlugin::permissions() const {
  return {
      {"core:app:default", {"plugin:app|version", "plugin:app|name", "plugin:app|identifier", "plugin:app|settings"}},
  };
}

}  // namespace velbrook::framework
