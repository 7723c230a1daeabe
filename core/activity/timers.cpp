/*
 * Keeps stopwatches as database rows, so a running one survives a restart. A running row has a
 * started_at, and its current run is added to accumulated_ms only when it is paused. Each change
 * first checks its input or the row, then writes, then returns the list read back from the
 * database. Times come from the store's own clock, so start and pause measure on the same scale.
 */
#include "activity/timers.h"

#include <fmt/format.h>

#include <limits>

#include "activity/clock.h"
#include "activity/column_read.h"
#include "activity/kv_settings.h"
#include "activity/stored_number.h"
#include "util/try.h"
#include "util/unicode.h"

namespace activity {

namespace {

constexpr const char* kNeedsName = "a tracker needs a name";
constexpr const char* kTimerNextIdKey = "timer_next_id";

std::string no_tracker(std::string_view id) { return fmt::format("no tracker with id {}", id); }

// Reads by position, so the SELECT lists in list_timers and get_timer must keep the same column
// order.
db::Result<Timer> read_timer_row(const db::Statement& st) {
  Timer t;
  t.id = TRY(column::text(st, 0));
  t.label = TRY(column::text(st, 1));
  t.accumulated_ms = TRY(column::integer(st, 2));
  t.started_at = TRY(column::optional_integer(st, 3));
  t.created_at = TRY(column::integer(st, 4));
  return t;
}

// Never wraps: a stopwatch that somehow reached the limit stays there.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Addition can only overflow when both operands have the same sign, so the sign of b alone tells
  // which limit was passed.
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

// The number the next stopwatch gets: 1 when the counter is missing or
// unreadable.
std::uint64_t read_next_number(db::Connection& conn) {
  auto text = read_setting(conn, kTimerNextIdKey);
  if (!text) return 1;
  // Text that is not a plain number counts as 1, so a damaged counter does not block new
  // stopwatches for good.
  return parse_stored_unsigned(*text).value_or(1);
}

}  // namespace

TimerStore TimerStore::with_connection(db::Connection connection) {
  TimerStore store;
  store.connection = std::move(connection);
  // Read next to the wall clock, because now_ms treats both bases as the same moment.
  store.base_instant = std::chrono::steady_clock::now();
  store.base_ms = activity::now_ms();
  return store;
}

std::int64_t TimerStore::now_ms() const {
  auto elapsed = std::chrono::steady_clock::now() - base_instant;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return saturating_add(base_ms, ms > 0 ? ms : 0);
}

// Ids compare as text, so among equal creation times "t10" comes before "t2".
db::Result<TimerList> list_timers(TimerStore& store) {
  constexpr auto sql = R"sql(
    SELECT id, label, accumulated_ms, started_at, created_at FROM timers
    ORDER BY created_at ASC, id ASC
  )sql";
  auto st = TRY(store.connection.query(sql));
  TimerList timers;
  while (TRY(st.step())) timers.push_back(TRY(read_timer_row(st)));
  return timers;
}

db::Result<Timer> get_timer(TimerStore& store, std::string_view id) {
  constexpr auto sql = R"sql(
    SELECT id, label, accumulated_ms, started_at, created_at FROM timers WHERE id = ?1
  )sql";
  // A failed query, a missing row and an unreadable row all become the same message here, so
  // callers cannot tell them apart.
  auto st = store.connection.query(sql, id);
  if (!st) return std::unexpected(no_tracker(id));
  auto row = st->step();
  if (!row || !*row) return std::unexpected(no_tracker(id));
  auto timer = read_timer_row(*st);
  if (!timer) return std::unexpected(no_tracker(id));
  return timer;
}

db::Result<TimerList> create_timer(TimerStore& store, std::string_view label) {
  std::string name(util::trim(label));
  if (name.empty()) return std::unexpected(kNeedsName);
  // The counter moves on before the insert, so a failed insert uses up its
  // number and the next attempt gets a fresh one.
  std::uint64_t n = read_next_number(store.connection);
  TRY(write_setting(store.connection, kTimerNextIdKey, std::to_string(n + 1)));
  constexpr auto sql = R"sql(
    INSERT INTO timers (id, label, accumulated_ms, started_at, created_at)
    VALUES (?1, ?2, 0, NULL, ?3)
  )sql";
  TRY(store.connection.execute(sql, fmt::format("t{}", n), name, store.now_ms()));
  return list_timers(store);
}

db::Result<TimerList> start_timer(TimerStore& store, std::string_view id) {
  Timer timer = TRY(get_timer(store, id));
  // Writing started_at again would discard the time already run, so a running stopwatch is left as
  // it is.
  if (!timer.running()) {
    constexpr auto sql = R"sql(UPDATE timers SET started_at = ?1 WHERE id = ?2)sql";
    TRY(store.connection.execute(sql, store.now_ms(), id));
  }
  return list_timers(store);
}

db::Result<TimerList> pause_timer(TimerStore& store, std::string_view id) {
  Timer timer = TRY(get_timer(store, id));
  if (timer.running()) {
    std::int64_t run = store.now_ms() - *timer.started_at;
    // With 5000 stored, a start at 1000 and now at 4000, the total becomes 8000. A start later
    // than now is possible when the wall clock was set back before the store was reopened; that
    // run adds nothing instead of reducing the total.
    std::int64_t total = saturating_add(timer.accumulated_ms, run > 0 ? run : 0);
    constexpr auto sql = R"sql(UPDATE timers SET accumulated_ms = ?1, started_at = NULL WHERE id = ?2)sql";
    TRY(store.connection.execute(sql, total, id));
  }
  return list_timers(store);
}

db::Result<TimerList> reset_timer(TimerStore& store, std::string_view id) {
  // An UPDATE that matches no row still succeeds, so this lookup is what reports an unknown id.
  TRY(get_timer(store, id));
  constexpr auto sql = R"sql(UPDATE timers SET accumulated_ms = 0, started_at = NULL WHERE id = ?1)sql";
  TRY(store.connection.execute(sql, id));
  return list_timers(store);
}

db::Result<TimerList> rename_timer(TimerStore& store, std::string_view id, std::string_view label) {
  std::string name(util::trim(label));
  if (name.empty()) return std::unexpected(kNeedsName);
  TRY(get_timer(store, id));
  constexpr auto sql = R"sql(UPDATE timers SET label = ?1 WHERE id = ?2)sql";
  TRY(store.connection.execute(sql, name, id));
  return list_timers(store);
}

db::Result<TimerList> delete_timer(TimerStore& store, std::string_view id) {
  constexpr auto sql = R"sql(DELETE FROM timers WHERE id = ?1)sql";
  TRY(store.connection.execute(sql, id));
  // Must be read before another statement changes rows, as it counts the rows of the latest
  // change.
  if (store.connection.changes() == 0) return std::unexpected(no_tracker(id));
  return list_timers(store);
}

db::Result<TimerList> remove_timer(TimerStore& store, std::string_view id) {
  auto deleted = delete_timer(store, id);
  // A failed delete is reported only if the row can still be read; otherwise the answer, or the
  // error, is that of list_timers.
  if (deleted || get_timer(store, id)) return deleted;
  return list_timers(store);
}

}  // namespace activity
