// The break commands' bodies, for the web interface's dispatcher (decoded
// arguments in, the JSON reply or the user-facing error out) and the local
// command socket's break status. Main thread, except build_break_state, which
// any thread may call. Each holds the break runtime's lock across the
// decision, its actions and the stopwatch reminder step, and updates the
// reminder panel after releasing it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "breaks/break_runtime.h"
#include "util/json_reader.h"
#include "util/result.h"

namespace breaks {

using StateReply = util::Result<BreakState, std::string>;

// break_state: "poisoned lock: another task failed inside" on a poisoned
// runtime, "break state is unavailable" without one.
StateReply build_break_state(lib::App& app);

}  // namespace breaks

namespace commands {

breaks::StateReply break_action(lib::App& app, breaks::UserAction action);
breaks::StateReply start_break(lib::App& app);
// minutes 5, 10 or 15; else "cannot snooze for {minutes} minutes".
breaks::StateReply snooze_break(lib::App& app, std::uint16_t minutes);
breaks::StateReply skip_break(lib::App& app);
breaks::StateReply end_break(lib::App& app);
breaks::StateReply extend_break(lib::App& app);
breaks::StateReply expand_break_reminder(lib::App& app);
breaks::StateReply pause_break_reminders(lib::App& app, std::optional<std::uint64_t> until);
breaks::StateReply dismiss_stopwatch_reminder(lib::App& app, std::string_view id, std::int64_t started_at);
// The rows of `breaks` whose start (else due time, else creation) lies in
// [since, until), in that order.
util::Result<json::Value, std::string> list_breaks(lib::App& app, std::uint64_t since_ms,
                                                   std::uint64_t until_ms);
// The page's measured size; clamped to 1..1200 x 1..2000.
void resize_reminder_panel(lib::App& app, double width, double height);
void preview_break_chime(lib::App& app);

}  // namespace commands
