/*
 * Places reminders of several sizes on two side-by-side displays, one at scale 2 and one at scale
 * 1, and compares the exact rectangles. The pointer picks the display; without one, or with one
 * outside both, the first display in the list is used.
 */
#include "shell/reminder_placement.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using P = settings::NotificationPlacement;

TEST(ReminderPlacement, CornersOfTheDisplayUnderThePointer) {
  const pulse::Monitor retina{{0, 0, 2880, 1800}, 2};
  const pulse::Monitor second{{2880, 0, 1920, 1080}, 1};
  const std::vector<pulse::Monitor> both{retina, second};
  struct Case {
    const char* name;
    double width, height;
    P where;
    std::optional<std::pair<double, double>> pointer;
    pulse::Placement expected;
  };
  // Position is in pixels while the size stays unscaled. On the scale 2 display the margin is 12 *
  // 2 = 24, so x is 2880 - 320 * 2 - 24 = 2216. On the second, x is 2880 + 1920 - 360 - 12 = 4428.
  const Case cases[] = {
      {"top right, scale 2", 320, 200, P::TopRight, std::pair{10.0, 10.0}, {2216, 24, 320, 200}},
      {"bottom right on the pointer's display",
       360,
       120,
       P::BottomRight,
       std::pair{3000.0, 5.0},
       {2880 + 1548, 948, 360, 120}},
      {"top left", 360, 120, P::TopLeft, std::pair{3000.0, 5.0}, {2892, 12, 360, 120}},
      {"top centre", 320, 120, P::TopCenter, std::pair{3000.0, 5.0}, {2880 + 800, 12, 320, 120}},
      {"bottom left", 360, 120, P::BottomLeft, std::pair{3000.0, 5.0}, {2892, 948, 360, 120}},
      {"no pointer: the main display", 320, 200, P::TopRight, std::nullopt, {2216, 24, 320, 200}},
      {"pointer on no display: the main one",
       320,
       200,
       P::TopRight,
       std::pair{-5.0, -5.0},
       {2216, 24, 320, 200}},
      {"barely fits: the near margin shrinks",
       1915,
       100,
       P::TopLeft,
       std::pair{3000.0, 5.0},
       {2885, 12, 1915, 100}},
      {"wider than the display: at its origin",
       2000,
       100,
       P::BottomRight,
       std::pair{3000.0, 5.0},
       {2880, 968, 2000, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto placed = place_reminder(c.width, c.height, c.where, both, c.pointer);
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, c.expected);
  }
  // With no displays there is nowhere to place a reminder, so the result is empty.
  EXPECT_FALSE(place_reminder(320, 200, P::TopRight, {}, std::nullopt));
}

}  // namespace
}  // namespace shell
