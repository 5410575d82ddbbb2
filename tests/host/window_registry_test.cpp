// The framework's window registry with real windows: a label that a window
// still holds is refused, the window's destruction is reported as a window
// event once its label is free, and a page's load is known. Needs a display.
#include "web_app_env.hpp"

#include <string>
#include <vector>

namespace {

using namespace velbrook;
using framework::WindowEventKind;
using testing_support::hidden_window;
using testing_support::process_until;

class WindowRegistry : public testing_support::WebAppTest {
 protected:
  void SetUp() override {
    WebAppTest::SetUp();
    app_->set_window_event_handler([this](framework::WebWindow& window, const framework::WindowEvent& event) {
      if (event.kind != WindowEventKind::CloseRequested && event.kind != WindowEventKind::Destroyed) return;
      // What the handler sees of the registry at that moment.
      const bool registered = app_->window(window.label()) != nullptr;
      events_.push_back(window.label() + (event.kind == WindowEventKind::Destroyed ? " destroyed" : " close") +
                        (registered ? " (registered)" : " (free)"));
    });
  }

  static framework::WindowConfig hidden(const std::string& label) { return hidden_window(label); }

  std::vector<std::string> events_;
};

TEST_F(WindowRegistry, RefusesALabelInUseUntilItsWindowIsDestroyed) {
  auto first = app_->create_window(hidden("toolbar"));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(app_->create_window(hidden("translation")).ok());

  auto again = app_->create_window(hidden("toolbar"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "a window labelled \"toolbar\" already exists");
  EXPECT_EQ(app_->window("toolbar"), first.value());

  first.value()->close();
  EXPECT_TRUE(first.value()->closing());
  // Closing, not yet destroyed: the label is still held.
  EXPECT_FALSE(app_->create_window(hidden("toolbar")).ok());
  ASSERT_TRUE(process_until([&] { return app_->window("toolbar") == nullptr; }));
  EXPECT_EQ(events_, (std::vector<std::string>{"toolbar close (registered)", "toolbar destroyed (free)"}));

  auto successor = app_->create_window(hidden("toolbar"));
  ASSERT_TRUE(successor.ok()) << successor.error();
  EXPECT_EQ(app_->window("toolbar"), successor.value());
  EXPECT_NE(app_->window("translation"), nullptr);
}

TEST_F(WindowRegistry, KnowsWhenThePageHasFinishedLoading) {
  auto window = app_->create_window(hidden("translation"));
  ASSERT_TRUE(window.ok()) << window.error();
  int finished = 0;
  QObject::connect(window.value(), &framework::WebWindow::page_load_finished, [&] { ++finished; });
  EXPECT_FALSE(window.value()->page_loaded());
  ASSERT_TRUE(process_until([&] { return window.value()->page_loaded(); }));
  EXPECT_EQ(finished, 1);
}

}  // namespace
