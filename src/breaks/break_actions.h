// Carrying the break runtime's decisions out: break sessions, rows of
// `breaks`, pausing and resuming stopwatches, the chime; then the stopwatch
// reminder step and the reminder panel. Run with the break runtime's lock held
// (passed in as the runtime), on the capture thread or the main thread; each
// step takes the store or stopwatch lock alone and releases it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/app.h"
#include "breaks/break_runtime.h"
#include "breaks/shared.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace breaks {

void apply_actions(lib::App& app, Shared& shared, BreakRuntime& rt, const Actions& actions, Millis now);

db::Result<void> insert_break_record(db::Connection& conn, const BreakRecord& record, Millis now);
db::Result<void> store_break_end(db::Connection& conn, std::string_view id, Millis ended_at, Millis now);

// The stopwatch reminder step after an evaluation: reads the stopwatches,
// advances the reminders and saves the settled runs when they changed.
// Fails ("break state is unavailable") only when the stopwatches cannot be read.
util::Result<void, std::string> stopwatch_step(lib::App& app, BreakRuntime& rt, Millis now,
                                               const LocalClock& clock);

// Shows, updates or hides the reminder panel and emits "break-state-changed"
// when the state differs from the last one sent. Call without the runtime's lock.
void update_reminder_panel(lib::App& app, Shared& shared, const BreakState& state);

// The capture loop's break step for one tick; `idle_known` is false while the
// desktop gives no idle reading.
void run_break_step(lib::App& app, Shared& shared, Millis now, bool screen_unavailable, bool presenting,
                    bool idle_known = true);

// At exit: ends a running break (row end stored, stopwatches resumed); the
// caller closes the open segment afterwards.
void finish_at_exit(lib::App& app);

inline constexpr const char* kBreakStateUnavailable = "break state is unavailable";

}  // namespace breaks
