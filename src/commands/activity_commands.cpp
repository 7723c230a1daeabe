// The stopwatch list, creating a stopwatch, the activity snapshot, the
// capture switch, the idle threshold and marking a segment reviewed: short
// store calls answered in the dispatcher itself, each under one lock,
// notifying after the lock is released and only after success.
#include <limits>
#include <string>

#include "activity/clock.h"
#include "activity/summaries.h"
#include "activity/timers.h"
#include "app/notifiers.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "util/try.h"

namespace commands {

namespace {

using activity::ActivityStore;

Answer timers_reply(const activity::TimerList& timers) {
  return Response::json(lib::serialize_timers(timers));
}

Answer list_timers(const Call& call) {
  auto timers =
      TRY(locked(call.state().timers, [](activity::TimerStore& t) { return activity::list_timers(t); }));
  return timers_reply(timers);
}

Answer create_timer(const Call& call) {
  const auto label = TRY(call.arg<std::string>("label"));
  auto timers = TRY(
      locked(call.state().timers, [&](activity::TimerStore& t) { return activity::create_timer(t, label); }));
  lib::notify_timers_changed(call.app(), timers);
  return timers_reply(timers);
}

Answer activity_snapshot(const Call& call) {
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  const std::int64_t at = now();
  const std::int64_t start = as_signed_ms(since);
  auto status = TRY(locked(
      call.state().store,
      [&](ActivityStore& s) -> std::expected<activity::CaptureStatus, std::string> {
        s.set_summary_since(start);
        return s.capture_status(at);
      },
      kStoreLockPoisoned));
  auto snapshot = TRY(locked(
      call.state().reader,
      [&](db::Connection& c) { return activity::load_activity_snapshot(c, status, start, at); },
      kReaderLockPoisoned));
  return Response::json(lib::serialize_activity_snapshot(snapshot));
}

// A store change that the windows hear of as "activity-changed".
template <class F>
Answer activity_change(const Call& call, F&& change) {
  TRY(locked(call.state().store, std::forward<F>(change)));
  lib::notify_activity_changed(call.app());
  return Response::null();
}

Answer set_capture_enabled(const Call& call) {
  const auto enabled = TRY(call.arg<bool>("enabled"));
  const std::int64_t at = now();
  return activity_change(call, [&](ActivityStore& s) { return s.set_capture_enabled(enabled, at); });
}

Answer set_idle_threshold(const Call& call) {
  const auto minutes = TRY(call.arg<std::uint64_t>("minutes"));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t ms = minutes > kMax / 60'000 ? kMax : minutes * 60'000;
  return activity_change(call, [&](ActivityStore& s) { return s.set_idle_threshold(ms); });
}

Answer mark_segment_reviewed(const Call& call) {
  const auto id = TRY(call.arg<std::int64_t>("id"));
  return activity_change(call, [&](ActivityStore& s) { return s.mark_segment_reviewed(id); });
}

}  // namespace

void add_activity_commands(Registry& r) {
  r.add("list_timers", list_timers);
  r.add("create_timer", create_timer);
  r.add("activity_snapshot", activity_snapshot);
  r.add("set_capture_enabled", set_capture_enabled);
  r.add("set_idle_threshold", set_idle_threshold);
  r.add("mark_segment_reviewed", mark_segment_reviewed);
}

}  // namespace commands
