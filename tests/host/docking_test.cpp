// Docking arithmetic: where the main window goes when it attaches, when the
// docking loop moves it, and when it detaches.
#include "docking/docking.hpp"
#include "docking/told_rects.hpp"
#include "docking/window_change_batch.hpp"

#include <gtest/gtest.h>

using namespace velbrook::host;

namespace {

TEST(Docking, AttachesAtTheChatWindowsTopRight) {
  const ScreenPoint p = attach_position({100, 50, 900, 750});
  EXPECT_EQ(p.x, 900);
  EXPECT_EQ(p.y, 50);
  const ScreenPoint maximised = attach_position({-8, -8, 1928, 1048});
  EXPECT_EQ(maximised.x, 1928);
  EXPECT_EQ(maximised.y, -8);
}

TEST(Docking, DetachCentresOnTheMonitor) {
  struct Case {
    MonitorArea monitor;
    ScreenSize window;
    std::int32_t x, y;
  };
  for (const Case& c : {
           Case{{1920, 0, 1920, 1080}, {400, 700}, 2680, 190},
           Case{{0, 0, 1920, 1080}, {350, 1096}, 785, -8},  // taller than the monitor: overhangs
           Case{{0, 0, 1280, 900}, {351, 601}, 464, 149},   // halves round toward zero
           Case{{-1920, 0, 1920, 1080}, {2001, 10}, -1960, 535},
       }) {
    const ScreenPoint p = centred_position(c.monitor, c.window);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

TEST(Docking, ZeroKeepsTheCurrentSize) {
  struct Case {
    std::int32_t width, height;
    std::uint32_t w, h;
  };
  for (const Case& c : {Case{0, 700, 350, 700}, Case{0, 0, 350, 800}, Case{500, 0, 500, 800}, Case{-5, -1, 350, 800}}) {
    const ScreenSize s = docked_size({350, 800}, c.width, c.height);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
  }
}

TEST(Docking, KeepsTheWholeWindowInsideTheWorkArea) {
  struct Case {
    const char* what;
    MonitorArea area;
    ScreenPoint wanted;
    ScreenSize size;
    ScreenPlace place;
  };
  const MonitorArea screen{0, 0, 1280, 900};
  for (const Case& c : {
           Case{"room at the right: as wanted", screen, {420, 60}, {350, 620}, {{420, 60}, {350, 620}}},
           Case{"chat window at x 322-962: at the right edge, over the chat window",
                screen,
                {962, 0},
                {350, 800},
                {{930, 0}, {350, 800}}},
           Case{"chat window up to the screen's edge", screen, {1280, 100}, {350, 700}, {{930, 100}, {350, 700}}},
           Case{"bottom below the screen: moved up", screen, {500, 150}, {350, 800}, {{500, 100}, {350, 800}}},
           Case{"taller than the work area: as tall as it",
                {0, 24, 1280, 876},
                {500, 0},
                {350, 1000},
                {{500, 24}, {350, 876}}},
           Case{"above the top of a maximised chat window", screen, {1272, -8}, {350, 916}, {{930, 0}, {350, 900}}},
           Case{"second monitor on the right", {1920, 0, 1920, 1040}, {3840, 40}, {400, 700}, {{3440, 40}, {400, 700}}},
           Case{"monitor left of the primary",
                {-1280, 0, 1280, 1024},
                {-1500, 10},
                {350, 600},
                {{-1280, 10}, {350, 600}}},
           Case{"wider than the work area", {0, 0, 300, 900}, {200, 0}, {350, 600}, {{0, 0}, {300, 600}}},
       }) {
    const ScreenPlace p = keep_inside(c.area, c.wanted, c.size);
    EXPECT_EQ(p.position.x, c.place.position.x) << c.what;
    EXPECT_EQ(p.position.y, c.place.position.y) << c.what;
    EXPECT_EQ(p.size.width, c.place.size.width) << c.what;
    EXPECT_EQ(p.size.height, c.place.size.height) << c.what;
  }
}

// Beside the chat window where there is room for the whole width: the right
// side first, then the left; with room on neither, over its left side, away
// from the title bar's buttons.
TEST(Docking, DocksOnTheSideWithRoomElseOverTheLeftSide) {
  struct Case {
    const char* what;
    WindowRect chat;
    DockSide side;
    ScreenPoint at;
  };
  const MonitorArea screen{0, 0, 1280, 900};
  const ScreenSize size{350, 600};
  for (const Case& c : {
           Case{"room at the right", {100, 50, 900, 750}, DockSide::Right, {900, 50}},
           Case{"just room at the right", {100, 50, 930, 750}, DockSide::Right, {930, 50}},
           Case{"at the right edge, room at the left", {500, 40, 1280, 640}, DockSide::Left, {150, 40}},
           Case{"just room at the left", {350, 40, 1000, 640}, DockSide::Left, {0, 40}},
           Case{"maximised", {-8, -8, 1288, 908}, DockSide::Over, {0, 0}},
           Case{"wide, room on neither side", {300, 100, 1100, 700}, DockSide::Over, {0, 100}},
           Case{"in the middle, 8 px short on the left", {342, 60, 942, 700}, DockSide::Over, {0, 60}},
       }) {
    const DockPlace d = dock_beside(screen, c.chat, size);
    EXPECT_EQ(d.side, c.side) << c.what;
    EXPECT_EQ(d.place.position.x, c.at.x) << c.what;
    EXPECT_EQ(d.place.position.y, c.at.y) << c.what;
    EXPECT_EQ(d.place.size.width, size.width) << c.what;
  }
}

// However many changes come between two deliveries, the page hears of each
// window once, and of a closed window only that it is gone.
TEST(WindowChanges, CoalesceIntoOnePayloadPerDelivery) {
  using velbrook::platform::WindowChange;
  using Kind = WindowChange::Kind;
  WindowChangeBatch batch;
  EXPECT_TRUE(batch.add({Kind::Moved, 7}));
  for (int i = 0; i < 500; ++i) EXPECT_FALSE(batch.add({Kind::Moved, 7}));  // a drag
  EXPECT_FALSE(batch.add({Kind::Moved, 9}));
  EXPECT_FALSE(batch.add({Kind::FrontChanged, 9}));
  EXPECT_FALSE(batch.add({Kind::Gone, 9}));
  EXPECT_EQ(batch.take().dump(), R"({"front_changed":true,"front_window":null,"moved":[7],"gone":[9]})");
  // Taken: empty, and the next change asks for a delivery again.
  EXPECT_TRUE(batch.add({Kind::FrontChanged, 0}));
  EXPECT_EQ(batch.take().dump(), R"({"front_changed":true,"front_window":null,"moved":[],"gone":[]})");
}

// The position step that follows a news docks beside the rectangle the news
// told, and only when it asks for that one; a window forgotten, or another
// window, is read afresh.
TEST(ToldRects, AnswerOnlyTheRectangleAStepAsksFor) {
  ToldRects told;
  told.told(7, {100, 50, 900, 750});
  told.told(9, {0, 0, 400, 300});
  told.told(9, {10, 20, 410, 320});  // moved again: the last one counts
  struct Case {
    const char* what;
    std::uint64_t hwnd;
    std::int32_t right, top, height;
    bool found;
  };
  for (const Case& c : {
           Case{"the told rectangle", 7, 900, 50, 700, true},
           Case{"another right edge", 7, 901, 50, 700, false},
           Case{"another top", 7, 900, 51, 700, false},
           Case{"another height", 7, 900, 50, 699, false},
           Case{"the later of two", 9, 410, 20, 300, true},
           Case{"the earlier of two", 9, 400, 0, 300, false},
           Case{"a window never told", 8, 900, 50, 700, false},
       }) {
    const auto rect = told.matching(c.hwnd, c.right, c.top, c.height);
    EXPECT_EQ(rect.has_value(), c.found) << c.what;
    if (rect && c.hwnd == 7) EXPECT_EQ(rect->left, 100) << c.what;
  }
  told.forget(7);
  EXPECT_FALSE(told.matching(7, 900, 50, 700)) << "forgotten";
}

}  // namespace
