#include "activity/rollups.h"

#include <gtest/gtest.h>

#include <map>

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

}  // namespace
}  // namespace activity
