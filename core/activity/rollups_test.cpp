#include "activity/rollups.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "testing/test_db.h"

namespace activity {
namespace {

void insert(db::Connection& conn, const char* kind, std::int64_t start, std::optional<std::int64_t> end) {
  auto ok = conn.execute(
      "INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES ('A', 'T', ?1, ?2, ?3)", kind,
      start, end);
  ASSERT_TRUE(ok) << ok.error();
}

std::map<std::pair<std::int64_t, std::string>, std::int64_t> rollups(db::Connection& conn) {
  std::map<std::pair<std::int64_t, std::string>, std::int64_t> out;
  auto st = conn.query("SELECT day_epoch, kind, total_ms FROM daily_rollups");
  while (*st->step()) out[{st->get<std::int64_t>(0), st->get<std::string>(1)}] = st->get<std::int64_t>(2);
  return out;
}

TEST(RollUp, OnlySegmentsEndedMoreThanNinetyDaysAgoCount) {
  testing_support::TestDb db;
  const std::int64_t now = 200 * kDayMs;
  const std::int64_t limit = now - kRollUpAgeMs;            // day 110
  insert(db.conn(), "activity", limit - 1000, limit);       // ended exactly at the limit: not yet
  insert(db.conn(), "activity", limit - 2000, limit - 1);   // a millisecond earlier: rolled up
  insert(db.conn(), "activity", 5 * kDayMs, std::nullopt);  // open: never
  ASSERT_TRUE(roll_up_old_days(db.conn(), now));
  auto totals = rollups(db.conn());
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals.begin()->second, 1999);
}

TEST(RollUp, DayOfTheStartHoldsTheWholeSegmentAndTotalsAreReplaced) {
  testing_support::TestDb db;
  const std::int64_t day = 10;
  // 23:59:59 UTC, lasting two hours: all of it belongs to the day it began.
  insert(db.conn(), "activity", day * kDayMs + kDayMs - 1000, day * kDayMs + kDayMs - 1000 + 7'200'000);
  insert(db.conn(), "break", day * kDayMs + 10, day * kDayMs + 110);
  insert(db.conn(), "break", day * kDayMs + 500, day * kDayMs + 400);  // end before start: adds nothing
  ASSERT_TRUE(
      db.conn().exec("INSERT INTO daily_rollups (day_epoch, kind, total_ms) VALUES (10, 'break', 99999)"));
  ASSERT_TRUE(roll_up_old_days(db.conn(), 500 * kDayMs));
  auto totals = rollups(db.conn());
  EXPECT_EQ((totals[{day, "activity"}]), 7'200'000);
  EXPECT_EQ((totals[{day, "break"}]), 100) << "the recomputed total replaces the stored one";
  EXPECT_EQ(totals.size(), 2u);
}

TEST(RollUp, EarlyClockUsesLimitZero) {
  testing_support::TestDb db;
  insert(db.conn(), "activity", 0, 0);
  insert(db.conn(), "activity", 10, 20);
  ASSERT_TRUE(roll_up_old_days(db.conn(), kRollUpAgeMs - 1));
  EXPECT_TRUE(rollups(db.conn()).empty());
}

// Whatever happens to the segments and the stored totals between openings, a
// roll-up over the changed days leaves exactly what a recompute of every day
// leaves: new and edited segments, partly purged days, deleted roll-ups, time
// passing and the clock going back.
TEST(RollUp, TrackingChangedDaysKeepsTheTotalsOfAFullRecompute) {
  testing_support::TestDb full;
  testing_support::TestDb tracked;
  ASSERT_TRUE(ensure_rollup_tracking(tracked.conn()));
  ASSERT_TRUE(ensure_rollup_tracking(tracked.conn())) << "idempotent";
  std::mt19937_64 rng(20261217);
  auto pick = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  const char* kinds[] = {"activity", "focus", "break"};
  std::int64_t now = 120 * kDayMs;
  std::int64_t segments = 0;
  for (int step = 0; step < 400; ++step) {
    std::string sql;
    std::vector<db::Value> params;
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2: {  // a closed segment somewhere in the last 200 days, or an open one
        const std::int64_t start = now - pick(0, 200 * kDayMs);
        const bool open = pick(0, 9) == 0;
        sql = "INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES ('A', 'T', ?1, ?2, ?3)";
        params = {std::string(kinds[pick(0, 2)]), start,
                  open ? db::Value{} : db::Value{start + pick(-1000, 3 * 3'600'000)}};
        ++segments;
        break;
      }
      case 3:
      case 4:  // an edit: a new end (closing an open one), or a move to another day
        if (segments == 0) continue;
        sql = pick(0, 1) ? "UPDATE segments SET ended_at = started_at + ?1 WHERE id = ?2"
                         : "UPDATE segments SET started_at = started_at - ?1, kind = 'focus' WHERE id = ?2";
        params = {pick(0, 2 * kDayMs), pick(1, segments)};
        break;
      case 5:  // the retention purge of segments, sometimes cutting through a day
        sql = "DELETE FROM segments WHERE started_at < ?1";
        params = {now - pick(150 * kDayMs, 400 * kDayMs)};
        break;
      case 6:  // and of stored totals
        sql = "DELETE FROM daily_rollups WHERE day_epoch < ?1";
        params = {(now - pick(100 * kDayMs, 300 * kDayMs)) / kDayMs};
        break;
      case 7:  // the clock went back
        now -= pick(0, 3 * kDayMs);
        break;
      default:
        now += pick(0, 5 * kDayMs);
    }
    for (auto* conn : {&full.conn(), &tracked.conn()}) {
      if (!sql.empty()) {
        auto st = conn->prepare(sql);
        ASSERT_TRUE(st) << st.error();
        for (std::size_t i = 0; i < params.size(); ++i)
          ASSERT_TRUE(st->bind(static_cast<int>(i + 1), params[i]));
        ASSERT_TRUE(st->run());
      }
      // Not every change is followed by an opening.
      if (step % 3 == 0) {
        ASSERT_TRUE(roll_up_old_days(*conn, now));
      }
    }
    if (step % 3 == 0) {
      ASSERT_EQ(rollups(tracked.conn()), rollups(full.conn())) << "step " << step;
    }
  }
  EXPECT_GT(rollups(full.conn()).size(), 20u);
  auto dirty = tracked.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM rollup_dirty_days");
  EXPECT_TRUE(dirty.has_value());
}

TEST(RollUp, AnOpeningWithNothingChangedWritesNothing) {
  testing_support::TestDb db;
  auto& conn = db.conn();
  ASSERT_TRUE(ensure_rollup_tracking(conn));
  const std::int64_t now = 200 * kDayMs;
  const std::int64_t limit = now - kRollUpAgeMs;
  insert(conn, "activity", 5 * kDayMs, 5 * kDayMs + 1000);
  insert(conn, "activity", limit + 10, limit + 60'000);  // crosses the line a minute later
  ASSERT_TRUE(roll_up_old_days(conn, now));
  auto changes = [&] { return conn.query_value<std::int64_t>("SELECT total_changes()").value(); };

  const auto before = changes();
  ASSERT_TRUE(roll_up_old_days(conn, now + 1000));
  EXPECT_EQ(changes(), before) << "nothing crossed the line and no day was marked";

  // The crossing and a marked day are still caught after the skipped openings.
  ASSERT_TRUE(roll_up_old_days(conn, now + 60'010));
  EXPECT_EQ((rollups(conn)[{limit / kDayMs, "activity"}]), 59'990);
  insert(conn, "activity", 5 * kDayMs + 5000, 5 * kDayMs + 7000);
  ASSERT_TRUE(roll_up_old_days(conn, now + 60'020));
  EXPECT_EQ((rollups(conn)[{5, "activity"}]), 3000);
}

}  // namespace
}  // namespace activity
