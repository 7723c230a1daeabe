// Stopwatches ("trackers" to the user): named timers started and paused by
// hand, rows of `timers`. Every operation runs on the stopwatch connection with
// AppState's timer lock held by the caller, and every change answers with the
// full list read back under that same lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sqlite.h"

namespace activity {

struct Timer {
  std::string id;  // "t" followed by a decimal number
  std::string label;
  std::int64_t accumulated_ms = 0;         // time of the finished runs
  std::optional<std::int64_t> started_at;  // start of the current run; absent when stopped
  std::int64_t created_at = 0;

  bool running() const { return started_at.has_value(); }
  bool operator==(const Timer&) const = default;
};

// The stopwatch connection and its own clock: the wall clock read once at
// opening plus the monotonic time elapsed since, so setting the wall clock
// while the program runs neither stretches nor shrinks a running stopwatch.
struct TimerStore {
  db::Connection connection;
  std::int64_t base_ms = 0;
  std::chrono::steady_clock::time_point base_instant{};

  // Reads the wall clock and the monotonic clock together.
  static TimerStore with_connection(db::Connection connection);
  // base_ms plus the whole milliseconds elapsed since base_instant (nothing
  // added if the monotonic clock reads earlier).
  std::int64_t now_ms() const;
};

using TimerList = std::vector<Timer>;

db::Result<TimerList> list_timers(TimerStore& store);
// "no tracker with id {id}" for a missing row or any read failure.
db::Result<Timer> get_timer(TimerStore& store, std::string_view id);
// The label is trimmed; an empty one is refused with "a tracker needs a name".
db::Result<TimerList> create_timer(TimerStore& store, std::string_view label);
db::Result<TimerList> start_timer(TimerStore& store, std::string_view id);
db::Result<TimerList> pause_timer(TimerStore& store, std::string_view id);
db::Result<TimerList> reset_timer(TimerStore& store, std::string_view id);
db::Result<TimerList> rename_timer(TimerStore& store, std::string_view id, std::string_view label);
db::Result<TimerList> delete_timer(TimerStore& store, std::string_view id);
// delete_timer as the commands and the socket use it: a stopwatch that is not
// there is deleted already, and the answer is the list as it stands. A
// failure with the row still present stays a failure.
db::Result<TimerList> remove_timer(TimerStore& store, std::string_view id);

}  // namespace activity
