/*
 * Turns activity, entry and stopwatch changes into JSON events for the App's listeners. The
 * activity path takes its status from the store, loads a snapshot through the reader, then
 * serializes and emits it. The entry path sends no data and wakes the AI worker as well, while the
 * stopwatch path sends the list its caller hands in.
 */
#include "app/notifiers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <expected>

#include "activity/clock.h"
#include "activity/history/entry_json.h"
#include "activity/summaries.h"
#include "ai/ai_runtime.h"
#include "util/json_reader.h"
#include "util/local_time.h"
#include "util/result.h"

namespace lib {

namespace {

using json::or_null;

}  // namespace

json::Value serialize_activity_snapshot(const activity::ActivitySnapshot& s) {
  json::Value o = json::Value::object();
  o["current"] = s.current ? commands::segment_json(*s.current) : json::Value(nullptr);
  json::Value segments = json::Value::array();
  for (const auto& segment : s.segments) segments.push_back(commands::segment_json(segment));
  o["segments"] = std::move(segments);
  o["trackedMs"] = s.tracked_ms;
  o["focusMs"] = s.focus_ms;
  o["breakMs"] = s.break_ms;
  o["unreviewed"] = s.unreviewed;
  o["idleMs"] = s.idle_ms;
  o["idleThresholdMs"] = s.idle_threshold_ms;
  o["captureEnabled"] = s.capture_enabled;
  o["inTrackingHours"] = s.in_tracking_hours;
  o["trackingActive"] = s.tracking_active;
  // An empty source or problem goes out as null, so the key is present either way.
  o["captureSource"] = s.capture_source.empty() ? json::Value(nullptr) : json::Value(s.capture_source);
  o["captureProblem"] = s.capture_problem.empty() ? json::Value(nullptr) : json::Value(s.capture_problem);
  return o;
}

// Picks the later of the asked start and local midnight, so the range never reaches back before
// today: with midnight at 1000, 400 gives 1000 and 1500 stays 1500. Without a usable day start,
// midnight counts as 0.
std::int64_t event_range_start(std::optional<std::int64_t> asked, std::int64_t now) {
  const std::int64_t today = std::max<std::int64_t>(util::local_day_start(now).value_or(0), 0);
  return asked ? std::max(*asked, today) : today;
}

namespace {

util::Result<activity::ActivitySnapshot, std::string> current_snapshot(AppState& state) {
  // One reading of the clock serves the status, the range and the load, so all three agree on the
  // moment even across midnight.
  const std::int64_t now = activity::now_ms();
  activity::CaptureStatus status;
  std::int64_t since = 0;
  {
    auto store = state.lock_store();
    if (!store) return std::unexpected(store.error());
    status = (*store)->capture_status(now);
    since = event_range_start((*store)->summary_since(), now);
  }
  // The store lock is released before the reader's is taken.
  auto reader = state.lock_reader();
  if (!reader) return std::unexpected(reader.error());
  return activity::load_activity_snapshot(**reader, status, since, now);
}

}  // namespace

void notify_activity_changed(App& app) {
  auto snapshot = current_snapshot(app.state());
  // A failed snapshot sends no event and is reported on stderr only; the caller is not told.
  if (!snapshot) {
    std::fputs(fmt::format("activity snapshot failed: {}\n", snapshot.error()).c_str(), stderr);
    return;
  }
  app.emit("activity-changed", serialize_activity_snapshot(*snapshot));
}

void notify_entries_changed(App& app) {
  app.emit("entries-changed", json::Value(nullptr));
  // Changed entries may need classifying: the worker starts its pass now.
  wake_ai_worker(app);
}

void wake_ai_worker(App& app) {
  if (ai::AiRuntime* runtime = app.ai_runtime()) runtime->wake();
}

json::Value serialize_timers(const activity::TimerList& timers) {
  // Made an array at once, so that no stopwatches give an empty list and not null.
  json::Value list = json::Value::array();
  for (const auto& t : timers) {
    json::Value o = json::Value::object();
    o["id"] = t.id;
    o["label"] = t.label;
    o["accumulatedMs"] = t.accumulated_ms;
    o["startedAt"] = or_null(t.started_at);
    o["createdAt"] = t.created_at;
    list.push_back(std::move(o));
  }
  return list;
}

void notify_timers_changed(App& app, const activity::TimerList& timers) {
  app.emit("timers-changed", serialize_timers(timers));
}

}  // namespace lib
