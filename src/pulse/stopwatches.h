// Changing one stopwatch and telling everybody: the web interface's stopwatch
// commands, the status item's "Pause" items and the break actions all go
// through these, so a stopwatch paused anywhere looks the same everywhere.
// Each takes AppState's stopwatch lock for the one store call and releases it
// before "timers-changed" is emitted. Any thread; when the break runtime's
// lock is held too, it was taken first.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "activity/timers.h"
#include "app/app.h"
#include "util/result.h"

namespace lib {

using TimersResult = util::Result<activity::TimerList, std::string>;

TimersResult start_timer_and_notify(App& app, std::string_view id);
TimersResult pause_timer_and_notify(App& app, std::string_view id);

}  // namespace lib

namespace commands {

lib::TimersResult reset_timer(lib::App& app, std::string_view id);
lib::TimersResult rename_timer(lib::App& app, std::string_view id, std::string_view label);
lib::TimersResult delete_timer(lib::App& app, std::string_view id);
// stop_session: ends the running session (or whatever segment is open).
util::Result<void, std::string> stop_session(lib::App& app);

}  // namespace commands
