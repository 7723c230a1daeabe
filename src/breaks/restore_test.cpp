/*
 * Checks worked_today against segments written straight into a fresh test database for each case,
 * with times given as minutes from one fixed Berlin midnight. A second test asks SQLite how it
 * would run kWorkedTodaySql, so a change to the SQL that loses the index fails here even when the
 * sums stay right.
 */
#include "breaks/restore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/test_db.h"
#include "testing/time_zone.h"

namespace breaks {
namespace {

constexpr std::int64_t kMinute = 60'000;
// Five minutes is the limit the cases probe: a gap from 10:00 to 10:10 resets the count, one from
// 10:00 to 10:04 does not, and a pause of exactly five minutes up to now does.
constexpr std::uint64_t kBreakMs = 5 * kMinute;

// A small negative number could not mark an open segment, since negative minutes are real times
// before midnight (-120 is 22:00 yesterday).
constexpr std::int64_t kOpen = INT64_MIN;

struct Seg {
  const char* kind;
  std::optional<std::string> label;
  std::int64_t start, end;  // minutes from today's midnight; kOpen: still open
};

struct Case {
  const char* name;
  std::vector<Seg> segments;
  std::int64_t now;     // minutes from today's midnight
  std::int64_t worked;  // minutes
};

TEST(WorkedToday, CountsFromTheLastPauseOrBreakOfTheDay) {
  // The zone must be in force before worked_today runs, because it takes the day's start from
  // local time.
  testing_support::ScopedTimeZone zone("Europe/Berlin");
  const std::int64_t midnight = testing_support::utc_ms(2026, 3, 9, 23);  // 10 March, 00:00 in Berlin
  // In the second case the ten-minute gap drops the first hour and the two-minute gap drops
  // nothing, which leaves 10:10 to 11:00 and 11:02 to 12:00: 50 + 58 minutes.
  const Case cases[] = {
      {"nothing recorded", {}, 12 * 60, 0},
      {"a gap of the break length starts afresh",
       {{"activity", {}, 9 * 60, 10 * 60},
        {"activity", {}, 10 * 60 + 10, 11 * 60},
        {"activity", {}, 11 * 60 + 2, kOpen}},
       12 * 60,
       50 + 58},
      {"a shorter gap does not",
       {{"activity", {}, 9 * 60, 10 * 60}, {"activity", {}, 10 * 60 + 4, 11 * 60}},
       11 * 60 + 1,
       60 + 56},
      {"a break starts afresh",
       {{"activity", {}, 9 * 60, 11 * 60},
        {"break", "Lunch", 11 * 60, 11 * 60 + 2},
        {"activity", {}, 11 * 60 + 2, kOpen}},
       12 * 60,
       58},
      {"a short idle stretch does not",
       {{"activity", {}, 9 * 60, 11 * 60},
        {"break", "Idle", 11 * 60, 11 * 60 + 3},
        {"activity", {}, 11 * 60 + 3, kOpen}},
       12 * 60,
       120 + 57},
      {"work before midnight does not count, the part after it does",
       {{"activity", {}, -120, -10}, {"activity", {}, -10, 30}},
       32,
       30},
      {"yesterday alone is not today", {{"activity", {}, -120, -1}}, 2, 0},
      {"a pause of the break length until now starts afresh",
       {{"activity", {}, 9 * 60, 10 * 60}},
       10 * 60 + 5,
       0},
      {"the open segment counts up to now", {{"activity", {}, 9 * 60, kOpen}}, 9 * 60 + 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestDb db;
    for (const Seg& s : c.segments) {
      // kOpen is tested before the multiplication, which would overflow on INT64_MIN; an open
      // segment is stored with a NULL end.
      const std::optional<std::int64_t> end =
          s.end == kOpen ? std::nullopt : std::optional(midnight + s.end * kMinute);
      ASSERT_TRUE(
          db.conn().execute("INSERT INTO segments (app, title, kind, label, started_at, ended_at) VALUES "
                            "('Editor', '', ?1, ?2, ?3, ?4)",
                            std::string(s.kind), s.label, midnight + s.start * kMinute, end));
    }
    auto worked = worked_today(db.conn(), midnight + c.now * kMinute, kBreakMs);
    ASSERT_TRUE(worked) << worked.error();
    EXPECT_EQ(*worked, static_cast<std::uint64_t>(c.worked * kMinute));
  }
}

// Run at every start: a year of segments must not be walked to find today's.
TEST(WorkedToday, FindsTodaysSegmentsOnTheEndTimeIndex) {
  testing_support::TestDb db;
  // The two zeros only fill ?1 and ?2; the statement is explained, not run, so no segments are
  // needed.
  auto st = db.conn().query(std::string("EXPLAIN QUERY PLAN ") + std::string(kWorkedTodaySql), 0, 0);
  ASSERT_TRUE(st) << st.error();
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail, which names the index used.
  std::string plan;
  while (*st->step()) plan += st->get_text(3) + "\n";
  EXPECT_NE(plan.find("idx_segments_ended_at"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("SCAN segments"), std::string::npos) << plan;
}

}  // namespace
}  // namespace breaks
