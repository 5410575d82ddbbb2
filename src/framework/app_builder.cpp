#include "framework/app_builder.hpp"

#include "framework/asset_scheme.hpp"
#include "framework/core_plugins.hpp"
#include "framework/display_gone.hpp"
#include "framework/paint_guard.hpp"
#include "framework/quit_signals.hpp"
#include "framework/start_up_memory.hpp"
#include "framework/web_window.hpp"
#include "platform/display_loss.hpp"

#include <QApplication>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

namespace velbrook::framework {

namespace {

// A quit that has not ended the process by then ends it anyway.
constexpr std::chrono::milliseconds kQuitBound{2000};

// The web engine commits local storage lazily; with this switch it commits
// within about a second, which narrows what a crash or a kill loses. It is
// read from the environment when the engine starts.
void flush_storage_early() {
  static constexpr char kSwitch[] = "--enable-aggressive-domstorage-flushing";
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains(kSwitch)) return;
  if (!flags.isEmpty()) flags += ' ';
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + kSwitch);
}

// The pages go before their profile, the profile before the application:
// that order lets the web engine write the pages' storage to disk.
void finish(App& app, std::unique_ptr<QApplication>& qt_app) {
  app.destroy_windows();
  release_shared_web_profile();
  app.shut_down();
  qt_app.reset();
  app.quit_finished();
  spdlog::info("quit: finished in order");
}

// Qt's X11 plug-in reports a broken display connection with this warning and
// then ends the process with exit(1) from inside the event loop, before any
// quit could run. The warning is the last moment to end in order.
constexpr char kDisplayLost[] = "The X11 connection broke";
QtMessageHandler earlier_handler = nullptr;
std::function<void()> on_display_lost;  // while the event loop may run

void hear_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (earlier_handler) earlier_handler(type, context, message);
  if (type == QtWarningMsg && message.startsWith(QLatin1String(kDisplayLost)) && on_display_lost &&
      App::on_main_thread())
    std::exchange(on_display_lost, nullptr)();
}

QNativeInterface::QX11Application* qt_x11(QApplication& qt_app) {
  return qt_app.nativeInterface<QNativeInterface::QX11Application>();
}

}  // namespace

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

PermissionSets AppBuilder::permission_sets() const {
  PermissionSets sets = core_permission_sets();
  merge_permission_sets(sets, plugins_.permission_sets());
  return sets;
}

int AppBuilder::run(AppContext context, int& argc, char** argv) {
  add_core_plugins(plugins_);
  register_asset_scheme();
  QuitSignals::install();
  flush_storage_early();
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto qt_app = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(context.product_name));
  QApplication::setApplicationVersion(QString::fromStdString(context.version));
  QApplication::setQuitOnLastWindowClosed(false);  // the last window *destroyed* ends the loop
  qt_app->installEventFilter(new PaintGuard(qt_app.get()));

  // The handle is never destroyed: after shut_down() nothing uses it, and
  // windows that outlive the loop still refer to it.
  App& app = *new App(std::move(context), plugins_);
  app.manage(std::make_shared<TrayHandlers>(TrayHandlers{tray_icon_handlers_, tray_menu_handlers_}));
  app.set_window_event_handler([handlers = window_event_handlers_](WebWindow& w, const WindowEvent& e) {
    for (const auto& h : handlers) h(w, e);
  });
  app.set_command_handler(command_handler_);
  app.bound_quit(kQuitBound);
  QuitSignals::listen(app);

  // Without a display the quit runs here and now, and the program ends as
  // after the event loop, with the quit's code (0 unless one was under way).
  auto* x11 = qt_x11(*qt_app);
  platform::keep_running_on_display_loss(x11 ? x11->display() : nullptr);
  set_display_probe(
      [connection = x11 ? x11->connection() : nullptr] { return platform::display_connection_broken(connection); });
  on_display_lost = [&app, &qt_app] {
    spdlog::warn("quit: the display has gone; saving and ending the program");
    display_has_gone();
    stop_painting();
    app.quit(0);  // its steps run here and now; a quit under way keeps its code
    finish(app, qt_app);
    spdlog::default_logger()->flush();
    std::exit(app.exit_code());
  };
  earlier_handler = qInstallMessageHandler(hear_qt_message);

  int code = 0;
  app.start_plugins();
  // The log is up only now that the plug-ins have started.
  for (const auto& warning : app.context().settings_warnings) spdlog::warn("{}", warning);
  if (app.quitting()) {
    code = app.exit_code();  // a second start that handed over
  } else {
    for (const auto& config : app.context().windows) {
      if (!config.create) continue;
      if (auto created = app.create_window(config); !created)
        std::cerr << created.error() << std::endl;
      else
        release_start_up_memory_after_load(*created.value());
    }
    if (auto done = setup_ ? setup_(app) : Result<void>{}; !done) {
      std::cerr << done.error() << std::endl;
      code = kFatalStartUpExitCode;
    } else {
      code = QApplication::exec();
    }
  }

  on_display_lost = nullptr;
  finish(app, qt_app);
  return code;
}

}  // namespace velbrook::framework
