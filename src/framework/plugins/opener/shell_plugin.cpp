#include "shell_plugin.hpp"

#include "framework/net/external_url.hpp"

#include "framework/app.hpp"
#include "framework/op_args.hpp"

#include <QDesktopServices>

namespace velbrook::framework {

void ShellPlugin::start(App& app) {
  const auto settings = app.context().plugin_settings.value("shell", nlohmann::json());
  open_enabled_ = settings.is_object() && settings.value("open", false) == true;
}

bool ShellPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op != "open") return false;
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  if (!open_enabled_) return refuse("Opening addresses is turned off for the shell service");
  auto text = op_args::string(inv, op, "url");
  if (!text) return refuse(text.error());
  auto with = op_args::optional_string(inv, op, "with");
  if (!with) return refuse(with.error());
  if (with.value())
    return refuse(op_args::invalid(op, "with", "opening with a named program is not supported").message);
  auto url = parse_external_url(text.value());
  if (!url) return refuse(op_args::invalid(op, "url", url.error()).message);
  if (!QDesktopServices::openUrl(url.value())) return refuse("Failed to open " + text.value());
  inv.reply.ok();
  return true;
}

}  // namespace velbrook::framework
