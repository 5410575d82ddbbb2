// Showing a file: the desktop's file manager through its freedesktop D-Bus
// interface, which selects the item; else the desktop's opener on the folder.
#include "platform/file_manager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace velbrook::platform {

Result<void> show_in_file_manager(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
    if (bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage) return {};
  }
  // The path goes as one argument of its own; no shell is involved.
  QProcess opener;
  opener.setProgram("xdg-open");
  opener.setArguments({file.absolutePath()});
  opener.setStandardOutputFile(QProcess::nullDevice());
  opener.setStandardErrorFile(QProcess::nullDevice());
  if (!opener.startDetached()) return fail(opener.errorString().toStdString());
  return {};
}

}  // namespace velbrook::platform
