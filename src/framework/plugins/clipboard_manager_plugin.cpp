#include "clipboard_manager_plugin.hpp"

#include "framework/op_args.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace velbrook::framework {

bool ClipboardManagerPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op == "read_text") {
    inv.reply.ok(QGuiApplication::clipboard()->text().toStdString());
    return true;
  }
  if (op == "write_text") {
    auto text = op_args::string(inv, op, "text");
    if (!text) {
      inv.reply.error(text.error());
      return true;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text.value()));
    inv.reply.ok();
    return true;
  }
  return false;
}

}  // namespace velbrook::framework
