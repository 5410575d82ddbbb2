// The window manager's news on its way to the main page: changes from the
// watch's thread reach the event-loop thread as one host event per frame,
// a destroyed window is marked gone at once, and deliveries still queued or
// timed when the news' owner goes are dropped with it.
#include "docking/chat_window_events.hpp"

#include "platform/fake/fake_platform.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace velbrook;
using namespace std::chrono_literals;
using Kind = platform::WindowChange::Kind;

// A fake platform with a watch whose listener the test calls, as the watch's
// thread would, and which keeps the windows it is asked to follow.
class WatchedPlatform : public platform::fake::FakePlatform {
 public:
  std::unique_ptr<platform::WindowWatch> watch_windows(platform::WindowWatch::Listener listener) override {
    listener_ = std::move(listener);
    return std::make_unique<Watch>(watched);
  }
  // Reports `change` from a thread of its own.
  void report(platform::WindowChange change) {
    std::thread([this, change] { listener_(change); }).join();
  }

  std::set<platform::WindowHandle> watched;

 private:
  struct Watch : platform::WindowWatch {
    explicit Watch(std::set<platform::WindowHandle>& followed) : followed_(followed) {}
    void watch(platform::WindowHandle window) override { followed_.insert(window); }
    void unwatch(platform::WindowHandle window) override { followed_.erase(window); }
    std::set<platform::WindowHandle>& followed_;
  };
  platform::WindowWatch::Listener listener_;
};

class ChatWindowNews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "chat_window_events_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    app_ = std::make_unique<framework::App>(framework::AppContext{}, plugins_);
    app_->listen(host::kWindowsChangedEvent,
                 [this](const nlohmann::ordered_json& payload) { heard_.push_back(payload); });
    events_ = std::make_unique<host::ChatWindowEvents>(*app_, platform_, known_);
  }
  void TearDown() override {
    events_.reset();
    app_.reset();
  }

  // Serves the event loop for `time`.
  static void serve(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  framework::PluginRegistry plugins_;
  std::unique_ptr<framework::App> app_;
  WatchedPlatform platform_;
  host::KnownWindows known_;
  std::unique_ptr<host::ChatWindowEvents> events_;
  std::vector<nlohmann::ordered_json> heard_;
};

TEST_F(ChatWindowNews, ChangesOfOneFrameReachThePageAsOneEvent) {
  ASSERT_TRUE(events_->active());
  platform::fake::FakeWindow moved = platform::fake::app_window(5, u"Chat", u"/opt/chat/Telegram.exe");
  moved.rect = platform::ScreenRect{10, 20, 510, 640};
  platform_.add_window(moved);
  platform_.report({Kind::FrontChanged, 7});
  platform_.report({Kind::Moved, 5});
  platform_.report({Kind::Moved, 5});
  platform_.report({Kind::Gone, 9});
  serve(200ms);
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].dump(), R"({"front_changed":true,"front_window":null,"moved":[5],"gone":[9],)"
                              R"("rects":[{"hwnd":5,"left":10,"top":20,"right":510,"bottom":640}]})");

  // The next change comes in an event of its own, with the rectangle of
  // that moment; a moved window that has none by then goes without one.
  moved.rect = platform::ScreenRect{30, 20, 530, 640};
  platform_.close_window(5);
  platform_.add_window(moved);
  platform_.report({Kind::Moved, 5});
  platform_.report({Kind::Moved, 6});
  serve(200ms);
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[1].dump(), R"({"front_changed":false,"front_window":null,"moved":[5,6],"gone":[],)"
                              R"("rects":[{"hwnd":5,"left":30,"top":20,"right":530,"bottom":640}]})");
}

// The front window is recognised when it comes to the front: a quick switch
// followed by the user's click into the main window still names the chat
// window, and the page hears the last one of a burst.
TEST_F(ChatWindowNews, TheNewsOfAFrontChangeNameTheLastChatWindowInFront) {
  platform_.add_window(platform::fake::app_window(5, u"Chat one", u"/opt/chat/Telegram.exe"));
  platform_.add_window(platform::fake::app_window(6, u"Chat two", u"/opt/chat/Discord.exe"));
  platform_.add_window(platform::fake::app_window(7, u"Notes", u"/usr/bin/gedit"));
  platform::fake::FakeWindow own = platform::fake::app_window(8, u"Velbrook", u"/usr/bin/velbrook");
  own.pid = static_cast<std::uint64_t>(QCoreApplication::applicationPid());
  platform_.add_window(own);
  const std::string chat_two = R"({"title":"Chat two","process_name":"Discord.exe","hwnd":6})";
  struct Case {
    const char* name;
    std::vector<platform::WindowHandle> fronts;
    std::string front_window;
  };
  const Case cases[] = {
      {"a chat window", {5}, R"({"title":"Chat one","process_name":"Telegram.exe","hwnd":5})"},
      {"the last of a burst", {5, 7, 6}, chat_two},
      {"then the main window", {6, 8}, chat_two},
      {"then another program", {6, 7}, "null"},
      {"no window", {0}, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard_.clear();
    serve(50ms);  // a quiet frame: the burst goes as one event
    for (platform::WindowHandle window : c.fronts) platform_.report({Kind::FrontChanged, window});
    serve(100ms);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0]["front_window"].dump(), c.front_window);
  }
  // The window named is remembered, as an answer of get_active_im_window is.
  EXPECT_TRUE(known_.check(platform_.windows(), 6));
  platform_.close_window(6);
  platform_.add_window(platform::fake::app_window(6, u"Chat two", u"/opt/other/Discord.exe"));
  EXPECT_FALSE(known_.check(platform_.windows(), 6));
}

TEST_F(ChatWindowNews, AGoneWindowIsMarkedBeforeThePageHears) {
  const platform::WindowHandle window = 0x4200001;
  platform_.add_window(platform::fake::app_window(window, u"Chat", u"/opt/chat/Telegram.exe"));
  known_.record(*host::read_identity(platform_.windows(), window));
  ASSERT_TRUE(known_.check(platform_.windows(), window));
  platform_.report({Kind::Gone, window});
  EXPECT_TRUE(heard_.empty());
  const auto checked = known_.check(platform_.windows(), window);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), host::kChatWindowClosed);
  EXPECT_EQ(checked.failure().refusal, Refusal::WindowGone);
}

// The watch begins after the main page has loaded, when the page may have
// been handed windows already: those still there are followed from its start.
TEST_F(ChatWindowNews, AWatchBegunLaterFollowsTheWindowsHandedOutBefore) {
  events_.reset();
  const platform::WindowHandle first = 0x4200001, second = 0x4200002, closed = 0x4200003;
  for (platform::WindowHandle window : {first, second, closed}) {
    platform_.add_window(platform::fake::app_window(window, u"Chat", u"/opt/chat/Telegram.exe"));
    known_.record(*host::read_identity(platform_.windows(), window));
  }
  known_.mark_gone(closed);
  events_ = std::make_unique<host::ChatWindowEvents>(*app_, platform_, known_);
  EXPECT_EQ(platform_.watched, (std::set<platform::WindowHandle>{first, second}));
}

// A delivery queued for the event loop, and one timed to the end of the
// frame after it, outlive their owner: they must die with it (an address
// sanitiser run sees the use of a freed owner otherwise).
TEST_F(ChatWindowNews, DeliveriesPendingWhenTheOwnerGoesAreDropped) {
  platform_.report({Kind::Moved, 5});
  serve(50ms);
  ASSERT_EQ(heard_.size(), 1u);

  platform_.report({Kind::Moved, 5});  // within the frame: timed
  QCoreApplication::processEvents();   // the timer is set
  platform_.report({Kind::FrontChanged, 7});
  events_.reset();
  serve(100ms);
  EXPECT_EQ(heard_.size(), 1u);
}

}  // namespace
