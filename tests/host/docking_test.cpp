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
           Case{{0, 0, 1920, 1080}, {350, 1096}, 785, -8},   // taller than the monitor: overhangs
           Case{{0, 0, 1280, 900}, {351, 601}, 464, 149},    // halves round toward zero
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

}  // namespace
