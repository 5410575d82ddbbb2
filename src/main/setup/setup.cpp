#include "setup/setup.hpp"

#include "docking/chat_window_events.hpp"
#include "files/import_template.hpp"
#include "host_state.hpp"
#include "recognition/browser_attach_settings.hpp"
#include "setup/main_window.hpp"
#include "setup/tray.hpp"
#include "setup/window_state.hpp"

#include "auth_server/auth_server.hpp"
#include "framework/web_window.hpp"
#include "platform/folders.hpp"

#include <iostream>
#include <system_error>

namespace velbrook::host {

namespace fs = std::filesystem;

std::string quoted_path(const fs::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

Result<void> setup_app(framework::App& app) {
  framework::WebWindow* main = app.window(kMainWindowLabel);
  if (!main) return fail("Failed to get main window");

  // Here, on the main thread, before any command can use it.
  install_host_platform(app);
  install_chat_window_events(app);

  // Every way out saves the window state while the windows still exist.
  app.on_quit([&app] { save_window_state_on_quit(app); });

  if (auto restored = restore_window_state(app, *main); !restored)
    std::cerr << "Failed to restore window state: " << restored.error() << std::endl;

  if (!main->set_shadow(true)) return fail("Failed to set window shadow");

  if (auto tray = create_tray(app); !tray) return fail("Failed to create tray menu: " + tray.error());

  const auto folder = platform::app_data_dir(app.context().identifier);
  if (!folder) return fail("Failed to get app data directory");
  std::cout << "App data directory: " << quoted_path(*folder) << std::endl;

  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return fail("Failed to create app data directory: " + ec.message());

  if (auto path = ensure_import_template(*folder))
    std::cout << "Import template ready at: " << quoted_path(path.value()) << std::endl;
  else
    std::cerr << "Failed to create import template: " << path.error() << std::endl;

  // A value registered before stays; this one is then dropped.
  app.manage(std::make_shared<BrowserAttachSettings>());

  try {
    auto server = std::make_shared<auth_server::AuthServerThread>(app);
    app.on_shutdown([server] { server->stop(); });
  } catch (const std::system_error& e) {
    return fail(std::string("failed to spawn thread: ") + e.what());
  }
  std::cout << "Setting up auth callback server..." << std::endl;
  return {};
}

}  // namespace velbrook::host
