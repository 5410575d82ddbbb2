#pragma once
// The built-in application context: identity, windows, capability, plug-in
// settings and the default icon, all read from the configuration embedded at
// build time.
#include "framework/permission_sets.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework {

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // a page of the embedded assets, e.g. "index.html"
  std::string title;
  int width = 800, height = 600;
  int min_width = 0, min_height = 0;
  bool center = false;
  bool decorations = true;
  bool transparent = false;
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = true;

  static WindowConfig from_json(const nlohmann::json& record);
};

struct Capability {
  std::string identifier;
  std::string description;
  std::set<std::string> windows;
  bool local_only = true;
  std::set<std::string> operations;     // resolved "plugin:<service>|<op>" names
  std::vector<std::string> http_allow;  // URL patterns of the HTTP scope
  std::vector<std::string> http_deny;
  std::vector<std::string> open_path_allow;
  std::vector<std::string> permissions;  // the entries as listed, for reference
};

struct DefaultIcon {
  int width = 256, height = 256;
  std::string_view rgba;  // width * height * 4 bytes
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  nlohmann::json package;
  nlohmann::json settings;  // service origin, release site and the other build settings
  // The values of the user's settings file that replaced built-in ones (the
  // pages lay them over their own copy), and what was refused in that file.
  nlohmann::json user_settings = nlohmann::json::object();
  std::vector<std::string> settings_warnings;
  std::vector<WindowConfig> windows;
  Capability capability;
  nlohmann::json plugin_settings;  // plug-in name -> JSON value
  DefaultIcon default_icon;
};

// Builds the context from the embedded configuration, the user's settings
// file and the services' permission sets, which resolve the capability's
// entries. Throws std::runtime_error when the embedded data is malformed or
// names a permission no set defines (a build fault, fatal at start-up); a bad
// user file only adds warnings.
AppContext build_app_context(const PermissionSets& permission_sets);

// Replaces "${name}" in every string of `value` with the string setting `name`.
nlohmann::json substitute_settings(const nlohmann::json& value, const nlohmann::json& settings);

}  // namespace velbrook::framework
