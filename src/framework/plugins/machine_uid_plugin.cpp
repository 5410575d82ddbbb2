/*
 * Gets the system's machine identifier from Qt for host code, and answers the "get_machine_uid"
 * operation with it or with an error.
 */
#include "framework/plugins/machine_uid_plugin.hpp"

#include <QByteArray>
#include <QSysInfo>

namespace velbrook::framework {

Result<std::string> machine_uid() {
  const QByteArray id = QSysInfo::machineUniqueId();  // /etc/machine-id or /var/lib/dbus/machine-id here
  // An empty id becomes an error, so no caller gets an empty identifier.
  if (id.isEmpty()) return fail("Failed to get the machine id: the system has none");
  return id.toStdString();
}

bool MachineUidPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op != "get_machine_uid") return false;
  auto id = machine_uid();
  if (id)
    inv.reply.ok(id.value());
  else
    inv.reply.error(id.error());
  return true;
}

}  // namespace velbrook::framework
