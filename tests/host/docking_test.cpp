// Docking arithmetic: where the main window goes when it attaches, when the
// docking loop moves it, and when it detaches.
#include "docking/docking.hpp"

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

}  // namespace
