// The program's entry: assembles the application from its services and
// handlers, builds the built-in context on a start-up thread with an 8 MiB
// stack, and runs the event loop.
#include "main/dispatcher.hpp"
#include "main/setup/services.hpp"
#include "main/setup/setup.hpp"
#include "main/setup/tray.hpp"
#include "main/setup/window_events.hpp"

#include "framework/app_builder.hpp"
#include "framework/context.hpp"
#include "framework/quit_signals.hpp"

#include <QThread>
#include <QtGlobal>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>

using namespace velbrook;

namespace {
constexpr unsigned kStartupStackBytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(framework::kFatalStartUpExitCode);
}

// Qt reports what it cannot recover from (no display, no platform plug-in) as
// a fatal message and then aborts. End like every other fatal failure instead:
// the message on standard error and kFatalStartUpExitCode.
QtMessageHandler qt_default_handler = nullptr;
void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::cerr << "error while running the application: " << message.toStdString() << std::endl;
    std::_Exit(framework::kFatalStartUpExitCode);
  }
  qt_default_handler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
  // First: a signal from here on waits for the event loop and its orderly quit.
  framework::QuitSignals::install();
  qt_default_handler = qInstallMessageHandler(on_qt_message);
  framework::AppBuilder builder;
  host::register_services(builder);
  builder.setup(host::setup_app);
  builder.on_tray_icon_event(host::handle_tray_icon_event);
  builder.on_tray_menu_event(host::handle_tray_menu_event);
  builder.on_window_event(host::handle_window_event);
  builder.invoke_handler(
      [](framework::App& app, framework::Invocation& invocation) { return host::dispatch_command(app, invocation); });

  std::optional<framework::AppContext> context;
  std::string context_failure;
  QThread* startup = QThread::create([&] {
    try {
      context = framework::build_app_context(builder.permission_sets());
    } catch (const std::exception& e) {
      context_failure = e.what();
    }
  });
  startup->setObjectName("startup");
  startup->setStackSize(kStartupStackBytes);
  startup->start();
  if (!startup->isRunning() && !startup->isFinished()) fatal("unable to create thread with 8MiB stack");
  startup->wait();
  delete startup;
  if (!context) fatal("the built-in application context failed while it was being created: " + context_failure);

  try {
    return builder.run(std::move(*context), argc, argv);
  } catch (const std::exception& e) {
    fatal(std::string("error while running the application: ") + e.what());
  }
}
