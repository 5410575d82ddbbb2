// The program's entry: assembles the application from its services and
// handlers, builds the built-in context on a start-up thread with an 8 MiB
// stack, and runs the event loop.
#include "dispatcher.hpp"
#include "services.hpp"

#include "framework/app_builder.hpp"
#include "framework/context.hpp"

#include <QThread>

#include <exception>
#include <iostream>
#include <optional>

using namespace velbrook;

namespace {
constexpr unsigned kStartupStackBytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(101);
}
}  // namespace

int main(int argc, char** argv) {
  framework::AppBuilder builder;
  host::register_services(builder);
  builder.invoke_handler(
      [](framework::App& app, framework::Invocation& invocation) { return host::dispatch_command(app, invocation); });

  std::optional<framework::AppContext> context;
  std::string context_failure;
  QThread* startup = QThread::create([&] {
    try {
      context = framework::build_app_context();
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
