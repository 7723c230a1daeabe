/*
 * Checks the title and the menu as plain data built from hand-made stopwatches, with no App and no
 * indicator. on_tray_menu_event is not exercised here.
 */
#include "pulse/tray.h"

#include <gtest/gtest.h>

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lib {
namespace {

activity::Timer timer(std::string id, std::string label, bool running) {
  // A stopwatch counts as running when started_at holds a value; the 1 is arbitrary.
  return activity::Timer{.id = std::move(id),
                         .label = std::move(label),
                         .started_at = running ? std::optional<std::int64_t>(1) : std::nullopt};
}

TEST(Tray, TitleCountsRunningAndPausedStopwatches) {
  struct Case {
    std::vector<bool> running;
    const char* problem;
    const char* title;
  };
  const Case cases[] = {
      {{}, "", "Hourlark — no trackers"},
      {{false, false}, "", "Hourlark — nothing running, 2 paused"},
      {{true}, "", "Hourlark — 1 running"},
      {{true, false, false}, "", "Hourlark — 1 running, 2 paused"},
      // What keeps capture from recording comes first.
      {{},
       "capture unavailable: no desktop display was found",
       "Hourlark — capture unavailable: no desktop display was found; no trackers"},
      {{true}, "not recording: the disk is full", "Hourlark — not recording: the disk is full; 1 running"},
  };
  for (const auto& c : cases) {
    activity::TimerList timers;
    // The list's size before the push gives the ids t0, t1, t2, so no two stopwatches share one.
    for (bool r : c.running) timers.push_back(timer("t" + std::to_string(timers.size()), "x", r));
    EXPECT_EQ(format_tray_title(timers, c.problem), c.title);
  }
}

TEST(Tray, MenuPausesEachRunningStopwatchWithLabelsCutAt32Characters) {
  const std::string forty(40, 'a');
  const std::string thirty_two(32, 'b');
  // More than 32 bytes but fewer than 32 characters: a cut that counted bytes would shorten this
  // label and fail the test.
  const std::string twenty_wide = "ééééééééééééééééééé€";  // 20 characters, 41 bytes
  auto items = tray_menu_items({timer("t1", forty, true), timer("t2", thirty_two, true),
                                timer("t3", "off", false), timer("t4", twenty_wide, true)});
  // The paused t3 has no item, and the running ones keep the order of the list.
  const std::vector<TrayMenuItem> expected{
      {"show-pulse", "Show pulse", true},
      {"pause:t1", "Pause " + std::string(32, 'a') + "…", true},
      {"pause:t2", "Pause " + thirty_two, true},
      {"pause:t4", "Pause " + twenty_wide, true},
      {"", "", true},
      {"open-window", "Open Hourlark", true},
      {"quit", "Quit Hourlark", true},
  };
  EXPECT_EQ(items, expected);

  auto idle = tray_menu_items({timer("t3", "off", false)});
  // Show pulse, the disabled line, the separator, open and quit make five. ASSERT ends the test
  // before idle[1] could be read from a shorter list.
  ASSERT_EQ(idle.size(), 5u);
  EXPECT_EQ(idle[1], (TrayMenuItem{"nothing-running", "Nothing running", false}));
}

}  // namespace
}  // namespace lib
