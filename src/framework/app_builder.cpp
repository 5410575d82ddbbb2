#include "app_builder.hpp"

#include "asset_scheme.hpp"
#include "core_plugins.hpp"
#include "web_window.hpp"

#include <QApplication>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <iostream>

namespace velbrook::framework {

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.add(std::move(plugin));
  return *this;
}
AppBuilder& AppBuilder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}
AppBuilder& AppBuilder::on_tray_icon_event(TrayIconHandler handler) {
  tray_icon_handlers_.push_back(std::move(handler));
  return *this;
}
AppBuilder& AppBuilder::on_tray_menu_event(TrayMenuHandler handler) {
  tray_menu_handlers_.push_back(std::move(handler));
  return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_handlers_.push_back(std::move(handler));
  return *this;
}
AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

int AppBuilder::run(AppContext context, int& argc, char** argv) {
  add_core_plugins(plugins_);
  register_asset_scheme();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qt_app(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(context.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(context.version));
  QApplication::setQuitOnLastWindowClosed(false);  // the last window *destroyed* ends the loop

  // The handle is never destroyed: after shut_down() nothing uses it, and
  // windows that outlive the loop still refer to it.
  App& app = *new App(std::move(context), plugins_);
  app.manage(std::make_shared<TrayHandlers>(TrayHandlers{tray_icon_handlers_, tray_menu_handlers_}));
  app.set_window_event_handler([handlers = window_event_handlers_](WebWindow& w, const WindowEvent& e) {
    for (const auto& h : handlers) h(w, e);
  });
  app.set_command_handler(command_handler_);

  for (const auto& plugin : plugins_.all()) plugin->start(app);
  // The log is up only now that the plug-ins have started.
  for (const auto& warning : app.context().settings_warnings) spdlog::warn("{}", warning);

  for (const auto& config : app.context().windows) {
    if (!config.create) continue;
    if (auto created = app.create_window(config); !created) std::cerr << created.error() << std::endl;
  }

  if (setup_) {
    if (auto done = setup_(app); !done) {
      std::cerr << done.error() << std::endl;
      return 101;
    }
  }

  const int code = QApplication::exec();
  app.shut_down();
  return code;
}

}  // namespace velbrook::framework
