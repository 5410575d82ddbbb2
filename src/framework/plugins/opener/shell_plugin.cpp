/*
 * Opens an external address with the desktop's handler, but only when the shell settings turn the
 * operation on. start reads the setting once, and invoke refuses before reading any arguments
 * while the setting is off.
 */
#include "framework/plugins/opener/shell_plugin.hpp"

#include "framework/net/external_url.hpp"

#include "framework/app.hpp"
#include "framework/command_args.hpp"
#include "framework/op_args.hpp"

#include <QDesktopServices>

namespace velbrook::framework {

void ShellPlugin::start(App& app) {
  const auto settings = app.context().plugin_settings.value("shell", nlohmann::json());
  // Missing settings, settings that are not an object, or a missing "open" key leave opening
  // turned off.
  open_enabled_ = settings.is_object() && settings.value("open", false) == true;
}

bool ShellPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op != "open") return false;
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  if (!open_enabled_) return refuse("Opening addresses is turned off for the shell service");
  const auto args = read_operation_args(inv, op, {{"url", ArgType::String}, {"with", ArgType::OptionalString}});
  if (!args) return true;
  if (args->optional_string("with"))
    return refuse(op_args::invalid(op, "with", "opening with a named program is not supported").message);
  const std::string& text = args->string("url");
  auto url = parse_external_url(text);
  if (!url) return refuse(op_args::invalid(op, "url", url.error()).message);
  // parse_external_url checks the address first, so only addresses it accepts reach the system
  // handler.
  if (!QDesktopServices::openUrl(url.value())) return refuse("Failed to open " + text);
  inv.reply.ok();
  return true;
}

PermissionSets ShellPlugin::permissions() const {
  return {
      {"shell:allow-open", {"plugin:shell|open"}},
  };
}

}  // namespace velbrook::framework
