// The stopwatch list, creating a stopwatch, the activity snapshot, the
// capture switch, the idle threshold and marking a segment reviewed: each
// decodes its arguments, runs the core/services operation that the socket
// runs too, and notifies after the lock is released and only after success.
// The snapshot reads a range of segments, so it runs on the command runtime;
// the rest run in the dispatcher.
#include <limits>
#include <optional>
#include <string>

#include "app/notifiers.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "commands/reply.h"
#include "services/status.h"
#include "services/timers.h"
#include "util/try.h"

namespace commands {

namespace {

Answer list_timers(const Call& call) {
  return reply(services::list_timers(call.state()), lib::serialize_timers);
}

Answer create_timer(const Call& call) {
  const auto label = TRY(call.arg<std::string>("label"));
  auto timers = services::create_timer(call.state(), label, services::BlankLabel::LeftToStore);
  if (timers) lib::notify_timers_changed(call.app(), *timers);
  return reply(std::move(timers), lib::serialize_timers);
}

// The range [sinceMs, endMs); without an end, up to now.
Answer activity_snapshot(const Call& call) {
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  const auto end = TRY(call.optional_arg<std::uint64_t>("endMs"));
  std::optional<std::int64_t> until;
  if (end) until = as_signed_ms(*end);
  return reply(services::activity_snapshot(call.state(), as_signed_ms(since), until, now()),
               lib::serialize_activity_snapshot);
}

// A store change that the windows hear of as "activity-changed".
Answer activity_change(const Call& call, services::Result<void> change) {
  TRY(reply(std::move(change)));
  lib::notify_activity_changed(call.app());
  return Response::null();
}

Answer set_capture_enabled(const Call& call) {
  const auto enabled = TRY(call.arg<bool>("enabled"));
  return activity_change(call, services::set_capture_enabled(call.state(), enabled, now()));
}

// Any number of minutes; a product past the largest threshold is the largest.
Answer set_idle_threshold(const Call& call) {
  const auto minutes = TRY(call.arg<std::uint64_t>("minutes"));
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t ms = minutes > kMax / 60'000 ? kMax : minutes * 60'000;
  return activity_change(call, services::set_idle_threshold(call.state(), ms));
}

Answer mark_segment_reviewed(const Call& call) {
  const auto id = TRY(call.arg<std::int64_t>("id"));
  return activity_change(call, services::mark_segment_reviewed(call.state(), id));
}

}  // namespace

void add_activity_commands(Registry& r) {
  r.add("list_timers", list_timers);
  r.add("create_timer", create_timer);
  r.add("activity_snapshot", activity_snapshot, Mode::Async);
  r.add("set_capture_enabled", set_capture_enabled);
  r.add("set_idle_threshold", set_idle_threshold);
  r.add("mark_segment_reviewed", mark_segment_reviewed);
}

}  // namespace commands
