#include "activity/rollups.h"

#include <algorithm>
#include <optional>

#include "util/try.h"

namespace activity {

namespace {

db::Result<void> roll_up_every_day(db::Connection& conn, std::int64_t limit) {
  // A segment whose end lies before its start (the clock went back) adds
  // nothing instead of shrinking the day's total.
  constexpr auto sql = R"sql(
    INSERT INTO daily_rollups (day_epoch, kind, total_ms)
    SELECT started_at / ?1, kind, SUM(MAX(ended_at - started_at, 0))
    FROM segments
    WHERE ended_at IS NOT NULL AND ended_at < ?2
    GROUP BY started_at / ?1, kind
    ON CONFLICT(day_epoch, kind) DO UPDATE SET total_ms = excluded.total_ms
  )sql";
  return conn.execute(sql, kDayMs, limit);
}

// The days marked by the triggers, and those whose segments crossed the
// limit since the last roll-up (in either direction, should the clock have
// gone back), recomputed exactly as the whole-history statement would. The
// days drive the loop (CROSS JOIN) and the BETWEEN bounds let the start index
// find a day's segments; the unary plus keeps the planner from walking the
// whole history along the end index instead. The division keeps the day
// numbering of the full statement, negative times included.
db::Result<void> roll_up_changed_days(db::Connection& conn, std::int64_t limit, std::int64_t previous) {
  constexpr auto sql = R"sql(
    WITH days(d) AS (
      SELECT day_epoch FROM rollup_dirty_days
      UNION
      SELECT started_at / ?1 FROM segments WHERE ended_at >= ?3 AND ended_at < ?4
    )
    INSERT INTO daily_rollups (day_epoch, kind, total_ms)
    SELECT s.started_at / ?1, s.kind, SUM(MAX(s.ended_at - s.started_at, 0))
    FROM days
    CROSS JOIN segments s ON s.started_at BETWEEN days.d * ?1 - (?1 - 1) AND days.d * ?1 + (?1 - 1)
                         AND s.started_at / ?1 = days.d
    WHERE s.ended_at IS NOT NULL AND +s.ended_at < ?2
    GROUP BY s.started_at / ?1, s.kind
    ON CONFLICT(day_epoch, kind) DO UPDATE SET total_ms = excluded.total_ms
  )sql";
  return conn.execute(sql, kDayMs, limit, std::min(limit, previous), std::max(limit, previous));
}

// Whether a roll-up since `previous` has anything to recompute: a day marked
// by the triggers, or a segment whose end crossed the limit. When nothing
// did, the opening writes nothing, so a command that only reads (kelo
// offline) never starts a write, a new write-ahead log or a checkpoint.
db::Result<bool> anything_changed(db::Connection& conn, std::int64_t limit, std::int64_t previous) {
  constexpr auto sql = R"sql(
    SELECT EXISTS (SELECT 1 FROM rollup_dirty_days)
        OR EXISTS (SELECT 1 FROM segments WHERE ended_at >= ?1 AND ended_at < ?2)
  )sql";
  return TRY(conn.query_value<std::int64_t>(sql, std::min(limit, previous), std::max(limit, previous))) != 0;
}

db::Result<bool> has_tracking(db::Connection& conn) {
  auto found = TRY(conn.query_optional<std::int64_t>(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'rollup_progress'"));
  return found.has_value();
}

}  // namespace

db::Result<void> roll_up_old_days(db::Connection& conn, std::int64_t now) {
  const std::int64_t limit = now < kRollUpAgeMs ? 0 : now - kRollUpAgeMs;
  if (!TRY(has_tracking(conn))) return roll_up_every_day(conn, limit);

  const auto progress =
      TRY(conn.query_optional<std::int64_t>("SELECT rolled_up_before FROM rollup_progress WHERE id = 1"));
  if (progress && !TRY(anything_changed(conn, limit, *progress))) return {};

  // A writer begins IMMEDIATE; inside a caller's transaction a savepoint
  // keeps the three steps together.
  std::optional<db::Transaction> transaction;
  std::optional<db::Savepoint> savepoint;
  if (conn.autocommit()) {
    transaction.emplace(TRY(db::Transaction::begin(conn)));
  } else {
    savepoint.emplace(TRY(db::Savepoint::begin(conn, "rollup")));
  }
  const auto previous =
      TRY(conn.query_optional<std::int64_t>("SELECT rolled_up_before FROM rollup_progress WHERE id = 1"));
  if (previous) {
    TRY(roll_up_changed_days(conn, limit, *previous));
  } else {
    // Changes before the tracking existed are unknown: every day once.
    TRY(roll_up_every_day(conn, limit));
  }
  TRY(conn.exec("DELETE FROM rollup_dirty_days"));
  TRY(
      conn.execute("INSERT INTO rollup_progress (id, rolled_up_before) VALUES (1, ?1) "
                   "ON CONFLICT(id) DO UPDATE SET rolled_up_before = excluded.rolled_up_before",
                   limit));
  return transaction ? transaction->commit() : savepoint->release();
}

db::Result<void> ensure_rollup_tracking(db::Connection& conn) {
  // Created in one savepoint: the triggers never exist without the tables, and
  // rollup_progress stays empty until a roll-up over every day has run with
  // the triggers in place.
  auto savepoint = TRY(db::Savepoint::begin(conn, "rollup_tracking"));
  TRY(conn.exec(R"sql(
    CREATE TABLE IF NOT EXISTS rollup_dirty_days (day_epoch INTEGER PRIMARY KEY) WITHOUT ROWID;
    CREATE TABLE IF NOT EXISTS rollup_progress (
      id INTEGER PRIMARY KEY CHECK (id = 1),
      rolled_up_before INTEGER NOT NULL
    );
    CREATE TRIGGER IF NOT EXISTS segments_rollup_insert AFTER INSERT ON segments
    WHEN NEW.ended_at IS NOT NULL
    BEGIN
      INSERT OR IGNORE INTO rollup_dirty_days (day_epoch) VALUES (NEW.started_at / 86400000);
    END;
    CREATE TRIGGER IF NOT EXISTS segments_rollup_update AFTER UPDATE OF started_at, ended_at, kind ON segments
    BEGIN
      INSERT OR IGNORE INTO rollup_dirty_days (day_epoch)
        SELECT OLD.started_at / 86400000 WHERE OLD.ended_at IS NOT NULL;
      INSERT OR IGNORE INTO rollup_dirty_days (day_epoch)
        SELECT NEW.started_at / 86400000 WHERE NEW.ended_at IS NOT NULL;
    END;
    CREATE TRIGGER IF NOT EXISTS segments_rollup_delete AFTER DELETE ON segments
    WHEN OLD.ended_at IS NOT NULL
    BEGIN
      INSERT OR IGNORE INTO rollup_dirty_days (day_epoch) VALUES (OLD.started_at / 86400000);
    END;
    CREATE TRIGGER IF NOT EXISTS daily_rollups_delete AFTER DELETE ON daily_rollups
    BEGIN
      INSERT OR IGNORE INTO rollup_dirty_days (day_epoch) VALUES (OLD.day_epoch);
    END;
  )sql"));
  return savepoint.release();
}

}  // namespace activity
