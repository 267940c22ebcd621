// Which monitor's room DOSBox's window gets: the one the launcher's window is on.
#include <gtest/gtest.h>

#include <vector>

#include "ui/screen_room.hpp"

namespace zor::ui {
namespace {

TEST(ScreenRoom, IsTheWorkAreaOfTheMonitorTheWindowIsOnLessAFrame) {
  const std::vector<ScreenRect> one{{0, 0, 1024, 768}};
  // A primary monitor with a taskbar, a smaller one to its right and a larger one to its left.
  const std::vector<ScreenRect> three{{0, 0, 1920, 1040}, {1920, 0, 1024, 728}, {-2560, 0, 2560, 1400}};
  const FrameSize none{};
  const FrameSize titled{8, 31, 8, 8};
  struct Case {
    const char* what;
    ScreenRect window;
    FrameSize frame;
    const std::vector<ScreenRect>& monitors;
    std::optional<ScreenRoom> room;
  };
  const Case cases[] = {
      {"one monitor, no frame", {100, 100, 640, 540}, none, one, ScreenRoom{1024, 768}},
      {"the frame's room comes off", {100, 100, 640, 540}, titled, one, ScreenRoom{1008, 729}},
      {"on the primary", {200, 100, 640, 540}, titled, three, ScreenRoom{1904, 1001}},
      {"on the right-hand one", {2000, 100, 640, 540}, titled, three, ScreenRoom{1008, 689}},
      {"left of the primary", {-900, 50, 640, 540}, titled, three, ScreenRoom{2544, 1361}},
      // Across the edge at x 1920: more of it on the right-hand monitor.
      {"mostly on the right", {1700, 100, 640, 540}, none, three, ScreenRoom{1024, 728}},
      {"mostly on the primary", {1400, 100, 640, 540}, none, three, ScreenRoom{1920, 1040}},
      {"off every monitor: the primary", {9000, 9000, 640, 540}, none, three, ScreenRoom{1920, 1040}},
      {"no monitor", {0, 0, 640, 540}, none, {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(screen_room(c.window, c.frame, c.monitors), c.room) << c.what;

  // A monitor the window system reports without a size gives no room rather than a negative one.
  const std::vector<ScreenRect> empty{{0, 0, 0, 0}};
  EXPECT_EQ(screen_room({0, 0, 640, 540}, titled, empty), std::nullopt);
}

}  // namespace
}  // namespace zor::ui
