/*
 * Builds the application context from the embedded configuration. Settings are the built-in
 * defaults, overlaid with the accepted user settings. "${key}" placeholders in the app and
 * capability JSON are replaced by string settings, and the windows, capability and default icon
 * are then read from the result. Capability permissions are expanded through the permission sets
 * into the "plugin:" operations they grant. Missing required fields, unknown permissions and a
 * malformed icon all throw.
 */
#include "framework/context.hpp"

#include "platform/folders.hpp"
#include "framework/user_settings.hpp"

#include <functional>
#include <stdexcept>

namespace velbrook::config_data {
extern const std::string_view app_json;
extern const std::string_view capability_json;
extern const std::string_view settings_json;
extern const std::string_view default_icon_rgba;
}  // namespace velbrook::config_data

namespace velbrook::framework {

using nlohmann::json;

WindowConfig WindowConfig::from_json(const json& r) {
  WindowConfig w;
  // Only "label" is required. Every other field falls back to the default shown here, so a window
  // without "width" gets 800. A present key of the wrong type throws from value().
  w.label = r.at("label").get<std::string>();
  w.create = r.value("create", true);
  w.url = r.value("url", std::string("index.html"));
  w.title = r.value("title", std::string());
  w.width = r.value("width", 800);
  w.height = r.value("height", 600);
  w.min_width = r.value("minWidth", 0);
  w.min_height = r.value("minHeight", 0);
  w.center = r.value("center", false);
  w.decorations = r.value("decorations", true);
  w.transparent = r.value("transparent", false);
  w.shadow = r.value("shadow", true);
  w.resizable = r.value("resizable", true);
  w.maximizable = r.value("maximizable", true);
  w.minimizable = r.value("minimizable", true);
  w.closable = r.value("closable", true);
  w.visible = r.value("visible", true);
  w.focus = r.value("focus", true);
  w.always_on_top = r.value("alwaysOnTop", false);
  w.skip_taskbar = r.value("skipTaskbar", false);
  w.drag_drop_enabled = r.value("dragDropEnabled", true);
  w.zoom_hotkeys_enabled = r.value("zoomHotkeysEnabled", true);
  return w;
}

// Strings have their placeholders replaced. Arrays and objects are copied and rebuilt element by
// element, and other values pass through unchanged.
json substitute_settings(const json& value, const json& settings) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    // Settings are applied in key order, since the settings object iterates sorted. Only
    // string-valued settings replace anything, so a numeric setting leaves its "${key}" in place.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
      if (!it->is_string()) continue;
      const std::string token = "${" + it.key() + "}";
      // The search resumes after the inserted text, so a value containing its own token is not
      // expanded again. For example, with x = "${x}!", the text "${x}" becomes "${x}!" once.
      for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, token.size(), it->get<std::string>());
        at += it->get<std::string>().size();
      }
    }
    return text;
  }
  if (value.is_array() || value.is_object()) {
    json out = value;
    for (auto it = out.begin(); it != out.end(); ++it) *it = substitute_settings(*it, settings);
    return out;
  }
  return value;
}

namespace {

// A permission set may name operations or other sets; resolve to operations.
void resolve_permission(const PermissionSets& sets, const std::string& id, std::set<std::string>& out, int depth = 0) {
  // Nesting deeper than 8 levels throws, which also ends a set that names itself.
  if (depth > 8) throw std::runtime_error("permission sets nest too deeply at " + id);
  auto it = sets.find(id);
  if (it == sets.end()) throw std::runtime_error("unknown permission " + id);
  for (const auto& name : it->second) {
    // A name starting with "plugin:" is an operation. Any other name is resolved as another set,
    // and an unknown set throws.
    if (name.rfind("plugin:", 0) == 0)
      out.insert(name);
    else
      resolve_permission(sets, name, out, depth + 1);
  }
}

Capability build_capability(const json& cap, const PermissionSets& sets) {
  Capability c;
  c.identifier = cap.at("identifier").get<std::string>();
  c.description = cap.value("description", std::string());
  for (const auto& w : cap.at("windows")) c.windows.insert(w.get<std::string>());
  // "local" defaults to true when absent.
  c.local_only = cap.value("local", true);
  for (const auto& entry : cap.at("permissions")) {
    // An entry is either a string id or an object with "identifier". Only the object form carries
    // allow entries (url or path) and deny entries (url only).
    std::string id = entry.is_string() ? entry.get<std::string>() : entry.at("identifier").get<std::string>();
    c.permissions.push_back(id);
    resolve_permission(sets, id, c.operations);
    if (entry.is_object()) {
      for (const auto& a : entry.value("allow", json::array())) {
        if (a.contains("url")) c.http_allow.push_back(a["url"].get<std::string>());
        if (a.contains("path")) c.open_path_allow.push_back(a["path"].get<std::string>());
      }
      for (const auto& d : entry.value("deny", json::array()))
        if (d.contains("url")) c.http_deny.push_back(d["url"].get<std::string>());
    }
  }
  return c;
}

}  // namespace

AppContext build_app_context(const PermissionSets& permission_sets) {
  json settings = json::parse(config_data::settings_json);
  const json raw_app = json::parse(config_data::app_json);
  UserSettings user;
  // User settings are read only when the data folder can be found; otherwise the built-in defaults
  // apply alone.
  if (auto folder = platform::app_data_dir(raw_app.at("identifier").get<std::string>()))
    user = read_user_settings(*folder / kUserSettingsFile);
  // update overwrites top-level keys, so a user value replaces the built-in one of the same name.
  settings.update(user.accepted);
  // Placeholders are replaced using the merged settings, so user values reach the app fields and
  // the capability.
  const json app = substitute_settings(raw_app, settings);
  const json cap = substitute_settings(json::parse(config_data::capability_json), settings);

  AppContext ctx;
  ctx.product_name = app.at("productName").get<std::string>();
  ctx.version = app.at("version").get<std::string>();
  ctx.identifier = app.at("identifier").get<std::string>();
  ctx.package = app.at("package");
  ctx.settings = settings;
  ctx.user_settings = std::move(user.accepted);
  ctx.settings_warnings = std::move(user.warnings);
  for (const auto& w : app.at("windows")) ctx.windows.push_back(WindowConfig::from_json(w));
  ctx.capability = build_capability(cap, permission_sets);
  ctx.plugin_settings = app.value("plugins", json::object());
  ctx.default_icon.rgba = config_data::default_icon_rgba;
  // The icon bytes must be exactly width × height × 4. For 256 × 256, that is 262144 bytes.
  if (ctx.default_icon.rgba.size() != size_t(ctx.default_icon.width) * ctx.default_icon.height * 4)
    throw std::runtime_error("the default window icon is not 256 x 256 RGBA");
  return ctx;
}

}  // namespace velbrook::framework
