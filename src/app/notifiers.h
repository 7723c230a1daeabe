// The change notifiers: after activity, time entries or stopwatches changed,
// tell every window (and in-process listener) so it reloads what it shows.
// Each builds its payload from the current state; failures never reach the
// caller. Call from any thread holding none of AppState's locks.
#pragma once

#include <cstdint>
#include <optional>

#include "activity/summaries.h"
#include "activity/timers.h"
#include "app/app.h"

namespace lib {

// The activity snapshot as "activity-changed" and the activity_snapshot
// command carry it.
json::Value serialize_activity_snapshot(const activity::ActivitySnapshot& snapshot);
// The stopwatch list as "timers-changed" and the stopwatch commands carry it.
json::Value serialize_timers(const activity::TimerList& timers);

// "activity-changed" with the current activity snapshot over today's range
// (below); a poisoned lock or a failed read prints "activity snapshot
// failed: {}" and emits nothing. Builds on the calling thread: a request's path
// defers it through App::emit_later.
void notify_activity_changed(App& app);
// Where "activity-changed" and "activity-tick" start: the start of today, or
// the later start the interface last asked for. An event never carries the
// whole history.
std::int64_t event_range_start(std::optional<std::int64_t> asked, std::int64_t now);
// "entries-changed" with null; wakes the AI worker.
void notify_entries_changed(App& app);
// Asks the AI worker for its next pass now: after "activity-changed" from the
// capture loop, when a focus session starts or stops, after entry changes.
// Nothing before the worker's runtime is registered.
void wake_ai_worker(App& app);
// "timers-changed" with the whole stopwatch list.
void notify_timers_changed(App& app, const activity::TimerList& timers);

}  // namespace lib
