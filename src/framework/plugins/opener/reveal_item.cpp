/*
 * Asks the file manager on the session bus to show an item. If there is no bus connection, or the
 * call fails or times out, the item's folder is opened instead. done runs once: at once when the
 * bus is not connected, otherwise from the watcher's finished signal.
 */
#include "reveal_item.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace velbrook::framework {

namespace {
// How long a file manager gets to answer before the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 5000;

Result<void> open_folder_of(const QString& path) {
  // For /tmp/a/b.txt the folder is /tmp/a.
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return fail("Failed to open " + folder.toStdString());
  return {};
}
}  // namespace

void reveal_item_in_folder(const std::string& path, std::function<void(Result<void>)> done) {
  const QString local = QString::fromStdString(path);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return done(open_folder_of(local));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  // The item goes as a one-element list of encoded file URLs, followed by an empty string.
  call << QStringList{QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, local, done] {
    // The watcher deletes itself after the handler has run, since nothing else owns it.
    watcher->deleteLater();
    if (watcher->isError()) return done(open_folder_of(local));  // no file manager on this desktop
    done(Result<void>{});
  });
}

}  // namespace velbrook::framework
