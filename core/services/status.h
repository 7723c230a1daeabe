// What the day looks like and the capture switches, over AppState: the day's
// activity figures, the entries waiting for review and the stopwatches; a
// range's activity with its segments; and
// switching capture on or off and setting the idle threshold. The status
// copies the capture state under the store lock, releases it, and reads the
// figures on the reading connection, so it never keeps a capture tick
// waiting. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "activity/summaries.h"
#include "activity/timers.h"
#include "services/error.h"

class AppState;

namespace services {

// The most pending entries the status counts.
inline constexpr std::uint64_t kMaxCountedPending = 5000;

struct DayStatus {
  activity::ActivityTick activity;
  std::uint64_t pending_entries = 0;  // of the day so far, at most kMaxCountedPending
  activity::TimerList timers;
};
// The day that starts at `day_start`, as of `now`.
Result<DayStatus> day_status(AppState& state, std::uint64_t day_start, std::int64_t now);

// The activity of [since, end) with its segments, as of `now` (an absent end
// is now); also makes `since` the start of the range that the per-second
// tick and "activity-changed" follow. The capture state is copied under the
// store lock, which is released before the segments are read on a reading
// connection. A poisoned lock answers that lock's own text
// ("activity store lock poisoned", "activity reader lock poisoned").
Result<activity::ActivitySnapshot> activity_snapshot(AppState& state, std::int64_t since,
                                                     std::optional<std::int64_t> end, std::int64_t now);

// The start of the local day holding `now_ms`: its midnight, or its first
// existing instant when a clock change skipped midnight; 0 before the epoch.
std::uint64_t local_day_start(std::int64_t now_ms);

Result<void> set_capture_enabled(AppState& state, bool enabled, std::int64_t now);
// 1 to 1440 minutes; anything else is refused and changes nothing.
Result<void> set_idle_minutes(AppState& state, std::uint64_t minutes);
// Any threshold; the store raises one below a second to a second.
Result<void> set_idle_threshold(AppState& state, std::uint64_t threshold_ms);
Result<void> mark_segment_reviewed(AppState& state, std::int64_t segment_id);
// Live apps and sites, most recently seen first.
Result<std::vector<activity::App>> list_apps(AppState& state);

}  // namespace services
