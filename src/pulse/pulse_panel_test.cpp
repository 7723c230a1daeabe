#include "pulse/pulse_panel.h"

#include <gtest/gtest.h>

namespace pulse {
namespace {

TEST(PulsePanel, HangsUnderTheAnchorInsideItsMonitor) {
  const Monitor wide{{0, 0, 1920, 1080}, 1};
  const Monitor hidpi{{1920, 0, 2560, 1440}, 2};
  struct Case {
    const char* name;
    Anchor anchor;
    double height;
    std::vector<Monitor> monitors;
    Placement expected;
  };
  const Case cases[] = {
      {"near the right end: 8 points inside", synthetic_anchor(wide), 300, {wide}, {1592, 30, 320, 300}},
      {"near the left end", {{10, 0, 24, 24}, true}, 300, {wide}, {8, 30, 320, 300}},
      {"centred under the icon", {{900, 0, 20, 24}, true}, 300, {wide}, {750, 30, 320, 300}},
      {"too tall: above, not above the top margin",
       {{900, 1000, 20, 24}, true},
       1200,
       {wide},
       {750, 8, 320, 1200}},
      {"scaled monitor", synthetic_anchor(hidpi), 100, {wide, hidpi}, {3824, 60, 320, 100}},
      {"on no monitor: centred, unclamped",
       {{-500, -500, 20, 20}, true},
       100,
       {wide},
       {-650, -474, 320, 100}},
      {"logical anchor", {{450, 0, 10, 12}, false}, 50, {wide}, {750, 30, 320, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(place_panel(c.anchor, c.height, c.monitors, 2, 1), c.expected);
  }
}

TEST(PulsePanel, HeightsAreClamped) {
  EXPECT_EQ(clamp_height(0), 1);
  EXPECT_EQ(clamp_height(-5), 1);
  EXPECT_EQ(clamp_height(2500), 2000);
  EXPECT_EQ(clamp_height(300.5), 300.5);
}

}  // namespace
}  // namespace pulse
