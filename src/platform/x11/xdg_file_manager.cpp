// Showing a file: the desktop's file manager through its freedesktop D-Bus
// interface (org.freedesktop.FileManager1.ShowItems), which selects the item;
// when no file manager answers there, the desktop's opener (xdg-open) is
// started on the folder instead.
#include "platform/file_manager.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace velbrook::platform {

namespace {
// How long a file manager gets to answer before the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 5000;

Result<void> open_folder_of(const QFileInfo& file) {
  // The folder goes as one argument of its own; no shell is involved.
  QProcess opener;
  opener.setProgram("xdg-open");
  opener.setArguments({file.absolutePath()});
  opener.setStandardOutputFile(QProcess::nullDevice());
  opener.setStandardErrorFile(QProcess::nullDevice());
  if (!opener.startDetached()) return fail(opener.errorString().toStdString());
  return {};
}
}  // namespace

void show_in_file_manager(const std::string& path, std::function<void(Result<void>)> done) {
  const QFileInfo file(QString::fromStdString(path));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return done(open_folder_of(file));
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  // Asynchronous, so the main thread never waits for a slow file manager.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file, done] {
    watcher->deleteLater();
    if (watcher->isError()) return done(open_folder_of(file));  // no file manager on this desktop
    done(Result<void>{});
  });
}

}  // namespace velbrook::platform
