/*
 * Answers the "os" service's operations with facts about the host, read from QSysInfo, QLocale and
 * the compile-time flags in platform/os_info. Each operation replies straight away with one
 * string, or with null for an unnamed locale, and an operation name it does not know makes invoke
 * return false.
 */
#include "framework/plugins/os_plugin.hpp"

#include "platform/os_info.hpp"

#include <QLocale>
#include <QSysInfo>

namespace velbrook::framework {

namespace {
std::string arch() {
  const QString cpu = QSysInfo::currentCpuArchitecture();
  // Qt's CPU names are mapped onto the names the pages expect, for example Qt's "arm64" becomes
  // "aarch64" and "i386" becomes "x86"; any other name passes through unchanged.
  if (cpu == "x86_64") return "x86_64";
  if (cpu == "i386") return "x86";
  if (cpu == "arm64") return "aarch64";
  return cpu.toStdString();
}

std::string os_type() {
  if (platform::kWindows) return "windows";
  if (platform::kMacos) return "macos";
  // Windows and macOS get fixed names from the compile-time flags, so Qt's kernel type is used
  // only on the remaining systems.
  return QSysInfo::kernelType().toStdString();  // "linux", "freebsd", ...
}
}  // namespace

bool OsPlugin::invoke(App&, const std::string& op, Invocation& inv) {
  if (op == "arch") {
    inv.reply.ok(arch());
  } else if (op == "exe_extension") {
    inv.reply.ok(platform::kWindows ? "exe" : "");
  } else if (op == "family") {
    inv.reply.ok(platform::kWindows ? "windows" : "unix");
  } else if (op == "locale") {
    // A BCP 47 tag such as "en-US"; null when the system names none.
    const QString tag = QLocale::system().bcp47Name();
    // "C" is the POSIX default locale, not a named one, so it gets the same null answer as an
    // empty tag.
    if (tag.isEmpty() || tag == "C")
      inv.reply.ok(nullptr);
    else
      inv.reply.ok(tag.toStdString());
  } else if (op == "os_type" || op == "platform") {
    inv.reply.ok(os_type());
  } else if (op == "version") {
    const QString version = QSysInfo::productVersion();
    // Falls back to the kernel version when Qt names no product version, for example on a
    // distribution it cannot identify.
    inv.reply.ok((version.isEmpty() || version == "unknown" ? QSysInfo::kernelVersion() : version).toStdString());
  } else {
    // An unknown operation is left unanswered; the false return reports that it is not this
    // service's.
    return false;
  }
  return true;
}

// One set, "os:default", grants all seven operations, including both names that reach os_type().
PermissionSets OsPlugin::permissions() const {
  return {
      {"os:default",
       {"plugin:os|arch", "plugin:os|exe_extension", "plugin:os|family", "plugin:os|locale", "plugin:os|os_type",
        "plugin:os|platform", "plugin:os|version"}},
  };
}

}  // namespace velbrook::framework
