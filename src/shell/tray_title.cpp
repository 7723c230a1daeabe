/*
 * Builds the tooltip from two counts, where a timer runs exactly when its started_at is set.
 */
#include "shell/tray_title.h"

#include <algorithm>

#include <fmt/format.h>

namespace lib {

bool any_timer_running(const activity::TimerList& timers) {
  return std::any_of(timers.begin(), timers.end(),
                     [](const activity::Timer& t) { return t.started_at.has_value(); });
}

std::string format_tray_title(const activity::TimerList& timers) {
  const auto n = timers.size();
  const auto r = static_cast<std::size_t>(std::count_if(
      timers.begin(), timers.end(), [](const activity::Timer& t) { return t.started_at.has_value(); }));
  // This must come first: with no timers r == n also holds, as 0 == 0, and the title would say "0
  // running".
  if (n == 0) return "Hourlark — no trackers";
  if (r == n) return fmt::format("Hourlark — {} running", r);
  if (r == 0) return fmt::format("Hourlark — nothing running, {} paused", n);
  return fmt::format("Hourlark — {} running, {} paused", r, n - r);
}

}  // namespace lib
