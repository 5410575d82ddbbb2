#include "main/setup/setup.hpp"

#include "main/docking/chat_window_events.hpp"
#include "main/files/import_template.hpp"
#include "main/host_state.hpp"
#include "main/recognition/browser_attach_settings.hpp"
#include "main/setup/after_main_page.hpp"
#include "main/setup/main_window.hpp"
#include "main/setup/tray.hpp"
#include "main/setup/window_state.hpp"

#include "auth_server/auth_server.hpp"
#include "framework/tray_icon.hpp"
#include "framework/web_window.hpp"
#include "platform/folders.hpp"

#include <spdlog/spdlog.h>

#include <iostream>
#include <system_error>

namespace velbrook::host {

namespace fs = std::filesystem;

namespace {

// What the first screen does not need: the window watch, the tray, the
// import template and the sign-in server. Each failure is logged and the
// program goes on without that piece.
void start_later_pieces(framework::App& app, const fs::path& folder) {
  if (app.quitting()) return;
  install_chat_window_events(app);

  if (auto tray = create_tray(app); !tray)
    spdlog::error("tray: Failed to create tray menu: {}", tray.error());
  else if (!framework::TrayIcon::system_tray_available())
    spdlog::warn("tray: no system tray on this desktop; the icon appears once one starts");

  if (auto path = ensure_import_template(folder))
    std::cout << "Import template ready at: " << quoted_path(path.value()) << std::endl;
  else
    std::cerr << "Failed to create import template: " << path.error() << std::endl;

  try {
    auto server = std::make_shared<auth_server::AuthServerThread>(app);
    app.on_shutdown([server] { server->stop(); });
  } catch (const std::system_error& e) {
    spdlog::error("sign-in server: failed to spawn thread: {}", e.what());
    return;
  }
  std::cout << "Setting up auth callback server..." << std::endl;
}

}  // namespace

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

  // Every way out saves the window state while the windows still exist.
  app.on_quit([&app] { save_window_state_on_quit(app); });

  if (auto restored = restore_window_state(app, *main); !restored)
    std::cerr << "Failed to restore window state: " << restored.error() << std::endl;

  if (!main->set_shadow(true)) return fail("Failed to set window shadow");

  const auto folder = platform::app_data_dir(app.context().identifier);
  if (!folder) return fail("Failed to get app data directory");
  std::cout << "App data directory: " << quoted_path(*folder) << std::endl;

  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return fail("Failed to create app data directory: " + ec.message());

  // A value registered before stays; this one is then dropped.
  app.manage(std::make_shared<BrowserAttachSettings>());

  // The main page's HTML and scripts are answered on this thread: the rest
  // waits until the page has loaded.
  after_first_page_load(*main, [&app, folder = *folder] { start_later_pieces(app, folder); });
  return {};
}

}  // namespace velbrook::host
