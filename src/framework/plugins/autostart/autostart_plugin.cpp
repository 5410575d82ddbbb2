/*
 * Answers the autostart service's three operations by checking, writing or removing one desktop
 * entry named after the app's identifier under the user's config folder. invoke returns false for
 * any other operation and true once it has answered. The entry starts the running executable with
 * the arguments stored at construction, and its text comes from autostart_entry_text.
 */
#include "framework/plugins/autostart/autostart_plugin.hpp"

#include "framework/plugins/autostart/autostart_entry.hpp"

#include "framework/app.hpp"
#include "framework/plugins/fs/fs_ops.hpp"
#include "platform/folders.hpp"

#include <QCoreApplication>

namespace velbrook::framework {

namespace fs = std::filesystem;

bool AutostartPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  if (op != "is_enabled" && op != "enable" && op != "disable") return false;
  // When no base folder is found, every operation is answered with this error, is_enabled
  // included.
  const auto config_home = platform::roaming_app_data_base();
  if (!config_home) {
    inv.reply.error("Failed to find the autostart folder: neither XDG_CONFIG_HOME nor HOME is set");
    return true;
  }
  const fs::path entry = autostart_entry_path(*config_home, app.context().identifier);
  std::error_code ec;

  if (op == "is_enabled") {
    // The error_code overload returns false on a failed lookup, so an unreadable folder answers
    // false.
    inv.reply.ok(fs::is_regular_file(entry, ec));
  } else if (op == "enable") {
    // The autostart folder may not exist yet, so it is created before the entry is written into
    // it.
    fs::create_directories(entry.parent_path(), ec);
    if (ec) {
      inv.reply.error("Failed to enable autostart: " + ec.message());
      return true;
    }
    // The running binary's own path, so the entry starts this same executable.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    const auto text = autostart_entry_text(app.context().product_name, executable, arguments_);
    if (auto written = fs_ops::write_bytes(entry, text, fs_ops::WriteOptions{}); !written)
      inv.reply.error("Failed to enable autostart: " + written.error());
    else
      inv.reply.ok();
  } else {
    // std::filesystem::remove returns false without setting an error when the file is missing, so
    // disabling twice succeeds.
    fs::remove(entry, ec);  // an entry that is not there is disabled already
    if (ec)
      inv.reply.error("Failed to disable autostart: " + ec.message());
    else
      inv.reply.ok();
  }
  return true;
}

PermissionSets AutostartPlugin::permissions() const {
  return {
      {"autostart:default", {"autostart:allow-is-enabled", "autostart:allow-enable", "autostart:allow-disable"}},
      {"autostart:allow-is-enabled", {"plugin:autostart|is_enabled"}},
      {"autostart:allow-enable", {"plugin:autostart|enable"}},
      {"autostart:allow-disable", {"plugin:autostart|disable"}},
  };
}

}  // namespace velbrook::framework
