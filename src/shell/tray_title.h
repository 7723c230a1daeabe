// The status item's title (its tooltip): how many stopwatches run and how
// many are paused. Pure; any thread.
#pragma once

#include <string>

#include "activity/timers.h"

namespace lib {

// "Hourlark — no trackers", "Hourlark — {r} running", "Hourlark — nothing
// running, {n} paused" or "Hourlark — {r} running, {p} paused".
std::string format_tray_title(const activity::TimerList& timers);

// True when some stopwatch of the list runs.
bool any_timer_running(const activity::TimerList& timers);

}  // namespace lib
