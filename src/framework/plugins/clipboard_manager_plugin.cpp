/*
 * Reads and writes the system clipboard's plain text through Qt's application clipboard. read_text
 * takes no arguments. write_text needs a string "text".
 */
#include "framework/plugins/clipboard_manager_plugin.hpp"

#include "framework/command_args.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace velbrook::framework {

bool ClipboardManagerPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op == "read_text") {
    inv.reply.ok(QGuiApplication::clipboard()->text().toStdString());
    return true;
  }
  if (op == "write_text") {
    const auto args = read_operation_args(inv, op, {{"text", ArgType::String}});
    // A failed argument check ends the call here with true.
    if (!args) return true;
    QGuiApplication::clipboard()->setText(QString::fromStdString(args->string("text")));
    inv.reply.ok();
    return true;
  }
  // Any other operation is left unanswered and reported as not handled.
  return false;
}

PermissionSets ClipboardManagerPlugin::permissions() const {
  return {
      {"clipboard-manager:default", {}},
  };
}

}  // namespace velbrook::framework
