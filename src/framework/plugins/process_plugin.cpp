#include "process_plugin.hpp"

#include "framework/op_args.hpp"

#include "framework/app.hpp"

#include <QCoreApplication>
#include <QProcess>

#include <iostream>

namespace velbrook::framework {

void ProcessPlugin::stop(App&) {
  if (!restart_requested_) return;
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments))
    std::cerr << "Failed to restart the program" << std::endl;
}

bool ProcessPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  if (op == "exit") {
    auto code = op_args::optional_int32(inv, op, "code", 0);
    if (!code) {
      inv.reply.error(code.error());
      return true;
    }
    inv.reply.ok();
    app.quit(code.value());
    return true;
  }
  if (op == "restart") {
    inv.reply.ok();
    restart_requested_ = true;
    app.quit(0);
    return true;
  }
  return false;
}

}  // namespace velbrook::framework
