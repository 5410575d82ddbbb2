// Showing an item asks the file manager over the session bus with the
// item's file URI. A stand-in FileManager1 on a second connection records
// the call. Needs a D-Bus session (scripts/test runs the tests in one).
#include "platform/file_manager.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace velbrook;

// Exported under the FileManager1 interface name, so its ShowItems slot receives the call that
// show_in_file_manager makes. shown collects every URI received.
class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList shown;
 public Q_SLOTS:
  // The second argument is ignored.
  void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

namespace {
// Pumps the Qt event loop in slices of up to 50 ms until the callback has set outcome or 10 s have
// passed. The bus reply reaches the callback only through processed events. Returns outcome even
// if it is still empty, so the caller's ASSERT reports the timeout.
std::optional<Result<void>> wait_for(std::optional<Result<void>>& outcome) {
  QElapsedTimer timer;
  timer.start();
  while (!outcome && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return outcome;
}
}  // namespace

// Skips instead of failing when no session bus is reachable.
TEST(ShowInFileManager, AsksTheFileManagerOverTheSessionBus) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
    GTEST_SKIP() << "no D-Bus session";
  // A second named connection lets the fake service and the caller meet over the bus as separate
  // peers.
  QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
  FakeFileManager manager;
  ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
  // registerService fails if some other process already owns the name.
  ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1")) << "another file manager holds the name";

  std::optional<Result<void>> outcome;
  platform::show_in_file_manager("/tmp/some folder/book.xlsx", [&](Result<void> done) { outcome = done; });
  ASSERT_TRUE(wait_for(outcome));
  EXPECT_TRUE(*outcome);
  // The space in the path must arrive percent-encoded in the file URI.
  EXPECT_EQ(manager.shown, QStringList{"file:///tmp/some%20folder/book.xlsx"});

  // Gives the name back so that later runs can claim it.
  service.unregisterService("org.freedesktop.FileManager1");
  QDBusConnection::disconnectFromBus("fake-file-manager");
}

int main(int argc, char** argv) {
  // Set before QGuiApplication is built, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "file_manager_test.moc"
