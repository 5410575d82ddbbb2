/*
 * Ends the program or restarts it for the "process" service. Both operations reply before they
 * call app.quit. A restart only sets a flag, and stop() later launches a detached copy of the
 * executable.
 */
#include "framework/plugins/process_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"

#include <QCoreApplication>
#include <QProcess>

#include <iostream>

namespace velbrook::framework {

void ProcessPlugin::stop(App&) {
  if (!restart_requested_) return;
  // The first argument is the program's own path; it is dropped because startDetached takes the
  // program separately.
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
    std::cerr << "Failed to restart the program" << std::endl;
}

bool ProcessPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  if (op == "exit") {
    const auto args = read_operation_args(inv, op, {{"code", ArgType::OptionalInt32}});
    // When the arguments do not fit, read_operation_args has already answered the caller, so only
    // true is returned.
    if (!args) return true;
    inv.reply.ok();
    app.quit(args->optional_int32("code").value_or(0));
    return true;
  }
  if (op == "restart") {
    inv.reply.ok();
    // The flag is set before quit, so the stop() that follows shutdown sees it and starts the new
    // process.
    restart_requested_ = true;
    app.quit(0);
    return true;
  }
  return false;
}

PermissionSets ProcessPlugin::permissions() const {
  return {{"process:allow-exit", {"plugin:process|exit"}}, {"process:allow-restart", {"plugin:process|restart"}}};
}

}  // namespace velbrook::framework
