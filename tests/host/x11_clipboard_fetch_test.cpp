// The X11 clipboard's fetch count against a real X server: another program
// (xclip) asks for what the host put on the clipboard while the host's main
// thread runs its event loop, and a worker thread waits for the answer, as a
// paste does. Only a request for the data counts, not one for the list of
// formats. Needs DISPLAY and xclip (scripts/test runs the host tests under Xvfb).
#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace velbrook;

TEST(X11ClipboardFetch, OnlyARequestForTheDataCountsAsFetched) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "no xclip";
  static int argc = 1;
  static char name[] = "x11_clipboard_fetch_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  auto platform = platform::create_platform();
  platform::Clipboard& clipboard = platform->clipboard();

  struct Case {
    const char* name;
    QStringList xclip_args;  // none: nobody asks
    std::chrono::milliseconds bound;
    bool fetched;
    QString output_contains;
  };
  const Case cases[] = {
      {"nobody asks", {}, 300ms, false, ""},
      {"the list of formats only", {"-o", "-selection", "clipboard", "-t", "TARGETS"}, 300ms, false, "UTF8_STRING"},
      {"the text", {"-o", "-selection", "clipboard"}, 20s, true, "pasted text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(clipboard.write_text("pasted text"));
    const auto seen = clipboard.fetch_count();
    ASSERT_TRUE(seen.has_value());
    QProcess xclip;
    if (!c.xclip_args.isEmpty()) xclip.start("xclip", c.xclip_args);
    auto waited = std::async(std::launch::async, [&] { return clipboard.wait_for_fetch(*seen, c.bound); });
    // The main thread serves the request while the worker waits.
    while (waited.wait_for(0ms) != std::future_status::ready || xclip.state() != QProcess::NotRunning)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(waited.get(), c.fetched);
    if (!c.xclip_args.isEmpty()) {
      EXPECT_EQ(xclip.exitCode(), 0);
      EXPECT_TRUE(QString::fromUtf8(xclip.readAllStandardOutput()).contains(c.output_contains));
    }
  }
}

}  // namespace
