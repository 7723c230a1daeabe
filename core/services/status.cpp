/*
 * Gathers the day's figures and passes capture switches on to the activity store. The two reading
 * operations first copy the capture state under the store lock, then read through a reader
 * connection with that lock released. The setters go through on_store, and the minute form of the
 * idle setting is checked and converted before it reaches the millisecond form.
 */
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
    // Keep this scope: holding the store lock into the reads below would make others wait for
    // them.
    auto store = TRY(lock(state.store));
    capture = store->capture_status(now);
  }
  DayStatus status;
  status.activity = TRY(on_reader(
      state, [&](db::Connection& conn) { return activity::load_activity_tick(conn, capture, since, now); }));

  activity::EntryFilter pending;
  pending.start_ms = day_start;
  // Clamped before the cast, because a negative time would become a huge unsigned one. The added 1
  // puts the end just past now: 1000 gives 1001, and a negative now gives 1.
  pending.end_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)) + 1;
  pending.status = std::string(activity::word(activity::StatusFilter::Pending));
  // The count and the timers are read after the activity figures in separate calls, so the three
  // parts are not one atomic snapshot.
  status.pending_entries = TRY(count_entries(state, pending, kMaxCountedPending));
  status.timers = TRY(list_timers(state));
  return status;
}

Result<activity::ActivitySnapshot> activity_snapshot(AppState& state, std::int64_t since,
                                                     std::optional<std::int64_t> end, std::int64_t now) {
  activity::CaptureStatus capture;
  {
    auto store = state.lock_store();
    // Uses the lock's own error text, which services::lock would replace with kPoisonedLock.
    if (!store) return std::unexpected(Error(Code::LockPoisoned, std::move(store).error()));
    (*store)->set_summary_since(since);
    // Copied after the new range start is set, under the same lock. That start remains in force
    // even if the reading below fails.
    capture = (*store)->capture_status(now);
  }
  auto reader = state.lock_reader();
  if (!reader) return std::unexpected(Error(Code::LockPoisoned, std::move(reader).error()));
  return or_failed(activity::load_activity_snapshot(**reader, capture, since, end.value_or(now), now));
}

std::uint64_t local_day_start(std::int64_t now_ms) {
  auto start = util::local_day_start(now_ms);
  // The unsigned result cannot carry a negative start, so that case and a failed calculation both
  // become 0.
  if (!start || *start < 0) return 0;
  return static_cast<std::uint64_t>(*start);
}

Result<void> set_capture_enabled(AppState& state, bool enabled, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) { return s.set_capture_enabled(enabled, now); });
}

Result<void> set_idle_minutes(AppState& state, std::uint64_t minutes) {
  // Checked before multiplying, so the product stays between 60,000 and 86,400,000 milliseconds.
  if (minutes < 1 || minutes > kMaxIdleMinutes)
    return std::unexpected(Error::invalid_argument("the idle threshold must be 1 to 1440 minutes"));
  return set_idle_threshold(state, minutes * 60'000);
}

Result<void> set_idle_threshold(AppState& state, std::uint64_t threshold_ms) {
  return on_store(state, [&](activity::ActivityStore& s) { return s.set_idle_threshold(threshold_ms); });
}

Result<void> mark_segment_reviewed(AppState& state, std::int64_t segment_id) {
  return on_store(state, [&](activity::ActivityStore& s) { return s.mark_segment_reviewed(segment_id); });
}

Result<std::vector<activity::App>> list_apps(AppState& state) {
  return on_reader(state, [](db::Connection& conn) { return activity::list_apps(conn); });
}

}  // namespace services
