// The stopwatch operations over AppState: each takes only the timers lock,
// never the store's, so it never waits for a capture tick, and answers the
// whole list after the change. Timers are named by id; callers that accept
// labels resolve them first (services/resolve.h). Any thread.
#pragma once

#include <string_view>

#include "activity/timers.h"
#include "services/error.h"

class AppState;

namespace services {

Result<activity::TimerList> list_timers(AppState& state);
// How a blank label is refused: the socket checks it first and answers
// InvalidArgument "a timer needs a label"; the web interface leaves it to the
// stopwatch store, whose "a tracker needs a name" the page shows.
enum class BlankLabel { Refused, LeftToStore };
// The label is trimmed.
Result<activity::TimerList> create_timer(AppState& state, std::string_view label,
                                         BlankLabel blank = BlankLabel::Refused);
Result<activity::TimerList> start_timer(AppState& state, std::string_view id);
Result<activity::TimerList> pause_timer(AppState& state, std::string_view id);
Result<activity::TimerList> reset_timer(AppState& state, std::string_view id);
// The label is trimmed; a blank one is the store's to refuse.
Result<activity::TimerList> rename_timer(AppState& state, std::string_view id, std::string_view label);
Result<activity::TimerList> delete_timer(AppState& state, std::string_view id);

}  // namespace services
