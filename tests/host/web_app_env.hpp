#pragma once
// The application and web engine of the tests that make real windows, and
// their orderly end: each test destroys the windows it made; after the last
// test the shared web profile goes, then the application, so the web engine
// shuts down while its application still exists. A process that left the
// engine running without its application could hang or crash at exit.
// Needs a display.
#include "framework/app.hpp"
#include "framework/asset_scheme.hpp"
#include "framework/web_window.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>
#include <string>

namespace velbrook::testing_support {

class WebAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    framework::register_asset_scheme();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "host_test";
    static char* argv[] = {name, nullptr};
    qt_app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    framework::release_shared_web_profile();
    qt_app_.reset();
  }

 private:
  std::unique_ptr<QApplication> qt_app_;
};

inline ::testing::Environment* const web_app_environment = ::testing::AddGlobalTestEnvironment(new WebAppEnvironment);

// Runs the event loop until `done` holds or 30 s have passed: a test
// process's first page starts the web engine, which on a busy machine took
// over 10 s (seen at a load average of 60).
template <class F>
bool process_until(F done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // deleteLater() waits for a return to the event loop, which this is not.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// A window that loads an answered page without a page script.
inline framework::WindowConfig hidden_window(const std::string& label) {
  framework::WindowConfig config;
  config.label = label;
  config.url = "no-such-page.html";
  config.visible = false;
  return config;
}

// An App for one test; its windows end with the test.
class WebAppTest : public ::testing::Test {
 protected:
  void SetUp() override { app_ = std::make_unique<framework::App>(framework::AppContext{}, plugins_); }
  void TearDown() override {
    app_->destroy_windows();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app_.reset();
  }

  framework::PluginRegistry plugins_;
  std::unique_ptr<framework::App> app_;
};

}  // namespace velbrook::testing_support
