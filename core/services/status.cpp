#include "services/status.h"

#include <algorithm>

#include "projects/project_tools.h"
#include "services/access.h"
#include "services/entries.h"
#include "services/timers.h"
#include "util/local_time.h"

namespace services {

namespace {

inline constexpr std::uint64_t kMaxIdleMinutes = 1440;

}  // namespace

Result<DayStatus> day_status(AppState& state, std::uint64_t day_start, std::int64_t now) {
  const std::int64_t since = projects::instant_from_unsigned(day_start);
  activity::CaptureStatus capture;
  {
    auto store = TRY(lock(state.store));
    capture = store->capture_status(now);
  }
  DayStatus status;
  status.activity = TRY(on_reader(
      state, [&](db::Connection& conn) { return activity::load_activity_tick(conn, capture, since, now); }));

  activity::EntryFilter pending;
  pending.start_ms = day_start;
  pending.end_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)) + 1;
  pending.status = "pending";
  status.pending_entries = TRY(count_entries(state, pending, kMaxCountedPending));
  status.timers = TRY(list_timers(state));
  return status;
}

std::uint64_t local_day_start(std::int64_t now_ms) {
  auto start = util::local_day_start(now_ms);
  if (!start || *start < 0) return 0;
  return static_cast<std::uint64_t>(*start);
}

Result<void> set_capture_enabled(AppState& state, bool enabled, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) { return s.set_capture_enabled(enabled, now); });
}

Result<void> set_idle_minutes(AppState& state, std::uint64_t minutes) {
  if (minutes < 1 || minutes > kMaxIdleMinutes)
    return std::unexpected(Error::invalid_argument("the idle threshold must be 1 to 1440 minutes"));
  return on_store(state, [&](activity::ActivityStore& s) { return s.set_idle_threshold(minutes * 60'000); });
}

}  // namespace services
