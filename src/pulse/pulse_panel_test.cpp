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

// One panel's life through clicks, hides and height reports, on a clock of
// our own.
TEST(PulsePanel, ClicksOpenCloseAndWaitForTheFirstHeight) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  const Anchor icon{{1576, 0, 24, 24}, true};
  PulseState state;

  // Before any click a height report is only remembered.
  EXPECT_FALSE(on_resize(state, 250).place);

  // The first click creates the hidden window; the page's height shows it.
  EXPECT_EQ(on_click(state, icon, false, false, t0), Click::Create);
  Resize first = on_resize(state, 2500);
  ASSERT_TRUE(first.place);
  EXPECT_TRUE(first.show);
  EXPECT_EQ(first.height, 2000);
  // Later reports re-place it without showing it again.
  EXPECT_FALSE(on_resize(state, 300).show);

  // A visible panel closes.
  EXPECT_EQ(on_click(state, icon, true, true, t0), Click::Close);
  // The panel hid itself because the click took its focus: within 300 ms
  // the click leaves it closed and uses the stamp up.
  state.last_hidden = t0;
  EXPECT_EQ(on_click(state, icon, true, false, t0 + 299ms), Click::Close);
  EXPECT_FALSE(state.last_hidden);
  // Later, or with the stamp used up, the known height shows it at once.
  EXPECT_EQ(on_click(state, icon, true, false, t0 + 310ms), Click::Show);
  state.last_hidden = t0;
  EXPECT_EQ(on_click(state, icon, true, false, t0 + 300ms), Click::Show);
  EXPECT_FALSE(state.show_pending);

  // A window whose page never reported a height waits for it.
  PulseState fresh;
  EXPECT_EQ(on_click(fresh, icon, true, false, t0), Click::AwaitHeight);
  EXPECT_TRUE(fresh.show_pending);
}

}  // namespace
}  // namespace pulse
