#include "main/setup/services.hpp"

#include "main/setup/main_window.hpp"
#include "main/selection/selection_windows.hpp"

#include "framework/plugins/autostart/autostart_plugin.hpp"
#include "framework/plugins/clipboard_manager_plugin.hpp"
#include "framework/plugins/credentials/credentials_plugin.hpp"
#include "framework/plugins/dialog_plugin.hpp"
#include "framework/plugins/fs/fs_plugin.hpp"
#include "framework/plugins/global_shortcut/global_shortcut_plugin.hpp"
#include "framework/plugins/http/http_plugin.hpp"
#include "framework/plugins/log_plugin.hpp"
#include "framework/plugins/machine_uid_plugin.hpp"
#include "framework/plugins/opener/opener_plugin.hpp"
#include "framework/plugins/opener/shell_plugin.hpp"
#include "framework/plugins/os_plugin.hpp"
#include "framework/plugins/process_plugin.hpp"
#include "framework/plugins/single_instance_plugin.hpp"
#include "framework/plugins/updater/updater_plugin.hpp"
#include "framework/plugins/window_state_plugin.hpp"

namespace velbrook::host {

void register_services(framework::AppBuilder& builder) {
  builder.plugin(std::make_unique<framework::LogPlugin>("velbrook"));
  builder.plugin(std::make_unique<framework::SingleInstancePlugin>(on_second_instance));
  builder.plugin(std::make_unique<framework::DialogPlugin>());
  builder.plugin(std::make_unique<framework::ProcessPlugin>());
  builder.plugin(std::make_unique<framework::UpdaterPlugin>());
  // The arguments an automatic start passes: fixed names that the autostart
  // entry carries, not options; the program accepts and ignores them, so such
  // a start behaves as a plain one.
  builder.plugin(std::make_unique<framework::AutostartPlugin>(std::vector<std::string>{"--flag1", "--flag2"}));
  builder.plugin(std::make_unique<framework::ShellPlugin>());
  builder.plugin(std::make_unique<framework::FsPlugin>());
  builder.plugin(std::make_unique<framework::ClipboardManagerPlugin>());
  builder.plugin(std::make_unique<framework::GlobalShortcutPlugin>());  // no host-side shortcut
  // The selection windows are built at their own size and place, hidden, each time.
  builder.plugin(
      std::make_unique<framework::WindowStatePlugin>(framework::state_flags::kAll, ".window-state.json",
                                                     std::set<std::string>{kToolbarLabel, kTranslationLabel}));
  builder.plugin(std::make_unique<framework::MachineUidPlugin>());
  builder.plugin(std::make_unique<framework::HttpPlugin>());
  builder.plugin(std::make_unique<framework::OsPlugin>());
  builder.plugin(std::make_unique<framework::OpenerPlugin>());
  // Last: the protected credential store of the pages.
  builder.plugin(std::make_unique<framework::CredentialsPlugin>());
}

framework::PermissionSets built_in_permission_sets() {
  framework::AppBuilder builder;
  register_services(builder);
  return builder.permission_sets();
}

}  // namespace velbrook::host
