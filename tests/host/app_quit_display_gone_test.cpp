// A quit once the display has gone cannot wait for a dialog's own event loop
// to return: it runs inside that loop and never returns to it. It closes the
// dialogs and takes them off their windows instead, so that destroying the
// windows there frees neither a dialog nor the box that a dialog's loop keeps
// on its stack (a file dialog asking "replace?"). Its own program: the
// display, once gone, stays gone for the process. Needs a display.
#include "web_app_env.hpp"

#include "framework/display_gone.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

using namespace velbrook;
using testing_support::hidden_window;

class AppQuitDisplayGone : public testing_support::WebAppTest {};

TEST_F(AppQuitDisplayGone, LetsGoOfTheDialogsInsideADialogsOwnEventLoop) {
  framework::display_has_gone();
  int steps = 0;
  app_->on_quit([&] { ++steps; });
  ASSERT_TRUE(app_->create_window(hidden_window("main")).ok());
  auto* dialog = new QDialog(app_->window("main"));
  int dialog_answer = -1;
  QObject::connect(dialog, &QDialog::finished, [&](int result) { dialog_answer = result; });
  dialog->open();
  QPointer<QDialog> watched(dialog);
  bool windows_gone_inside = false;

  QTimer::singleShot(0, [&] {
    QMessageBox box(QMessageBox::Question, "Velbrook", "Replace it?", QMessageBox::Yes | QMessageBox::No, dialog);
    // The quit and the teardown as the lost display runs them: inside the box's loop.
    QTimer::singleShot(0, [&] {
      app_->quit(7);
      app_->destroy_windows();
      windows_gone_inside = app_->windows().empty();
    });
    box.exec();
  });
  QTimer stuck;  // a quit that never ends the loop fails here, not by a time-out
  stuck.setSingleShot(true);
  QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  stuck.start(10000);
  const int code = QApplication::exec();

  EXPECT_EQ(code, 7);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(windows_gone_inside);
  EXPECT_EQ(dialog_answer, QDialog::Rejected);
  ASSERT_FALSE(watched.isNull()) << "the dialog went with its window";
  EXPECT_EQ(watched->parent(), nullptr);
  delete watched.data();
}

}  // namespace
