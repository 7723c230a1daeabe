/*
 * Checks the activity tick, the snapshot, the app list and the plans of the two range queries
 * against test databases. Segment tests combine two separate inputs: rows inserted into the
 * database and the segment being recorded, which lives in CaptureStatus and needs no row. The
 * loaders merge both, and the expected totals are exact because since, end and now are passed in
 * as fixed milliseconds. Expected ids rely on a fresh database numbering its rows from 1 in
 * insertion order.
 */
#include "activity/summaries.h"

#include <gtest/gtest.h>

#include "testing/test_db.h"

namespace activity {
namespace {

// An absent end is stored as NULL, which makes the row an open one. Rows are unreviewed unless a
// case sets the last member.
struct Row {
  const char* kind;
  std::int64_t start;
  std::optional<std::int64_t> end;
  bool reviewed = false;
};

// ASSERT_TRUE returns from this helper alone, so after a failed insert the calling test is marked
// failed but still runs on.
void insert(db::Connection& conn, const Row& r) {
  auto ok = conn.execute(R"sql(
    INSERT INTO segments (app, title, kind, started_at, ended_at, reviewed) VALUES ('App', 'T', ?1, ?2, ?3, ?4)
  )sql",
                         r.kind, r.start, r.end, r.reviewed);
  ASSERT_TRUE(ok) << ok.error();
}

// Builds the segment in memory and writes no row, so a test decides separately whether the
// database also holds one with the same id. The end is left unset, as the segment is still
// running.
OpenSegment open_segment(std::int64_t id, const char* kind, std::int64_t start, bool reviewed = false) {
  OpenSegment s;
  s.id = id;
  s.app = "Editor";
  s.title = "main.cpp";
  s.kind = kind;
  s.started_at = start;
  s.reviewed = reviewed;
  return s;
}

// One range with its input and the totals it must give. A closed row is in range when it ends at
// or after `since` and starts before `now`.
struct TotalsCase {
  const char* name;
  std::vector<Row> rows;
  std::optional<OpenSegment> open;
  std::int64_t since;
  std::int64_t now;
  SegmentTotals expected;  // tracked, focus, break, unreviewed
};

// Time is cut at `since` but a stored end is not cut at `now`: 500 to 1600 with since 1000 gives
// 600, while 4000 to 9000 with now 5000 gives the full 5000. The count of unreviewed rows is
// separate from their length, so a row from 3000 back to 2000 adds 0 ms and still counts as one;
// with the 1000 to 1500 row that makes 500 ms and 2 unreviewed.
TEST(ActivityTick, TotalsOverTheRange) {
  const TotalsCase cases[] = {
      {"nothing stored", {}, std::nullopt, 1000, 5000, {0, 0, 0, 0}},
      {"activity inside the range", {{"activity", 1000, 1600}}, std::nullopt, 1000, 5000, {600, 0, 0, 1}},
      {"begun before since counts from since",
       {{"activity", 500, 1600, true}},
       std::nullopt,
       1000,
       5000,
       {600, 0, 0, 0}},
      {"ended before since does not count", {{"activity", 100, 900}}, std::nullopt, 1000, 5000, {0, 0, 0, 0}},
      {"ending exactly at since counts nothing but is in range",
       {{"activity", 100, 1000}},
       std::nullopt,
       1000,
       5000,
       {0, 0, 0, 1}},
      {"started at now is outside", {{"activity", 5000, 5100}}, std::nullopt, 1000, 5000, {0, 0, 0, 0}},
      {"end is not cut at now", {{"activity", 4000, 9000}}, std::nullopt, 1000, 5000, {5000, 0, 0, 1}},
      {"focus counts as tracked and focus, never unreviewed",
       {{"focus", 1000, 1600}},
       std::nullopt,
       1000,
       5000,
       {600, 600, 0, 0}},
      {"breaks count apart and never unreviewed",
       {{"break", 1000, 1300}},
       std::nullopt,
       1000,
       5000,
       {0, 0, 300, 0}},
      {"unknown kinds count nothing", {{"meeting", 1000, 1300}}, std::nullopt, 1000, 5000, {0, 0, 0, 0}},
      {"row left open in the database counts nothing",
       {{"activity", 1000, std::nullopt}},
       std::nullopt,
       1000,
       5000,
       {0, 0, 0, 0}},
      {"open activity begun before since counts up to now",
       {},
       open_segment(7, "activity", 200),
       1000,
       5000,
       {4000, 0, 0, 1}},
      {"reviewed open activity is not unreviewed",
       {},
       open_segment(7, "activity", 2000, true),
       1000,
       5000,
       {3000, 0, 0, 0}},
      {"open focus", {}, open_segment(7, "focus", 2000), 1000, 5000, {3000, 3000, 0, 0}},
      {"open break", {}, open_segment(7, "break", 2000), 1000, 5000, {0, 0, 3000, 0}},
      {"open segment starting after now adds nothing",
       {},
       open_segment(7, "activity", 6000),
       1000,
       5000,
       {0, 0, 0, 1}},
      {"end before start (clock went back) adds nothing instead of wrapping",
       {{"activity", 3000, 2000}, {"activity", 1000, 1500}},
       std::nullopt,
       1000,
       5000,
       {500, 0, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case keeps the rows of earlier cases out of the totals.
    testing_support::TestDb db;
    for (const auto& r : c.rows) insert(db.conn(), r);
    CaptureStatus status;
    status.current = c.open;
    auto tick = load_activity_tick(db.conn(), status, c.since, c.now);
    ASSERT_TRUE(tick) << tick.error();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((SegmentTotals{tick->tracked_ms, tick->focus_ms, tick->break_ms, tick->unreviewed}),
              c.expected);
    // The snapshot sums the rows it lists; it must agree with the tick.
    auto snap = load_activity_snapshot(db.conn(), status, c.since, c.now);
    ASSERT_TRUE(snap) << snap.error();
    EXPECT_EQ((SegmentTotals{snap->tracked_ms, snap->focus_ms, snap->break_ms, snap->unreviewed}),
              c.expected);
  }
}

// No rows are stored here, so whatever the tick reports about the current segment must come from
// the status.
TEST(ActivityTick, CopiesTheOpenSegmentAndFlags) {
  testing_support::TestDb db;
  CaptureStatus status;
  status.current = open_segment(3, "activity", 100);
  status.current->bundle_id = "com.example.editor";
  status.idle_ms = 1234;
  status.idle_threshold_ms = 300000;
  status.capture_enabled = true;
  // Set unlike the other two flags, so a tick that filled this one from either of them would fail
  // the test.
  status.in_tracking_hours = false;
  status.tracking_active = true;
  auto tick = load_activity_tick(db.conn(), status, 0, 1000);
  ASSERT_TRUE(tick);
  ASSERT_TRUE(tick->current);
  EXPECT_EQ(tick->current->id, 3);
  EXPECT_EQ(tick->current->bundle_id, "com.example.editor");
  EXPECT_FALSE(tick->current->ended_at);
  EXPECT_EQ(tick->idle_ms, 1234u);
  EXPECT_EQ(tick->idle_threshold_ms, 300000u);
  EXPECT_TRUE(tick->capture_enabled);
  EXPECT_FALSE(tick->in_tracking_hours);
  EXPECT_TRUE(tick->tracking_active);

  // A default status has no current segment, and the tick must then leave its own absent instead
  // of returning an empty one.
  auto empty = load_activity_tick(db.conn(), CaptureStatus{}, 0, 1000);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->current);
}

// Rows 1 and 5 fall outside 1000 to 5000. The rest are ordered by start: row 4 at 50, row 2 at
// 500, row 3 at 2000 and the in-memory segment 99 at 3000. Row 4 shows that an open row is listed
// however long ago it began.
TEST(ActivitySnapshot, ListsTheRangeAndEveryOpenRow) {
  testing_support::TestDb db;
  insert(db.conn(), {"activity", 100, 900});          // id 1: ended before since
  insert(db.conn(), {"activity", 500, 1600});         // id 2: begun before since
  insert(db.conn(), {"break", 2000, 2300});           // id 3
  insert(db.conn(), {"activity", 50, std::nullopt});  // id 4: left open by a failed close
  insert(db.conn(), {"focus", 6000, 7000});           // id 5: after now
  CaptureStatus status;
  status.current = open_segment(99, "activity", 3000);  // its row is not in the file

  auto snap = load_activity_snapshot(db.conn(), status, 1000, 5000);
  ASSERT_TRUE(snap) << snap.error();
  std::vector<std::int64_t> ids;
  for (const auto& s : snap->segments) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 2, 3, 99}));
  // Only the totals are cut at `since`; the listed segment keeps its start of 500.
  EXPECT_EQ(snap->segments[1].started_at, 500) << "listed whole, with its real start";
  EXPECT_FALSE(snap->segments[0].ended_at);
  // 600 of row 2, 2000 of the open segment; the stale open row adds nothing.
  EXPECT_EQ(snap->tracked_ms, 2600u);
  EXPECT_EQ(snap->break_ms, 300u);
  // Row 2 and segment 99. The break never counts, and neither does the open row 4, because no end
  // is known for it.
  EXPECT_EQ(snap->unreviewed, 2u);
  ASSERT_TRUE(snap->current);
  EXPECT_EQ(snap->current->id, 99);
}

// A past day reads its own rows only: nothing after its end, no open
// segment begun since, whatever has been recorded up to now.
TEST(ActivitySnapshot, ARangeEndingBeforeNowHoldsOnlyItsOwnRows) {
  testing_support::TestDb db;
  insert(db.conn(), {"activity", 500, 1600});         // id 1: begun before the range
  insert(db.conn(), {"break", 1700, 1800});           // id 2
  insert(db.conn(), {"activity", 1900, 2500});        // id 3: runs past the range's end
  insert(db.conn(), {"activity", 3000, 4000});        // id 4: after the range
  insert(db.conn(), {"activity", 50, std::nullopt});  // id 5: left open long ago
  insert(db.conn(), {"focus", 8000, std::nullopt});   // id 6: open, begun after the range
  CaptureStatus status;
  status.current = open_segment(99, "activity", 8500);
  status.capture_enabled = true;

  // `end` is the upper bound of the range, given apart from the fixed now of 9000.
  struct Case {
    const char* name;
    std::int64_t end;
    std::vector<std::int64_t> ids;
    std::uint64_t tracked_ms;
  };
  // In the range 1000 to 2000, row 1 gives 1600 - 1000 = 600 and row 3 gives its whole 600,
  // although it runs past the end. With 50'000 the range stops at 9000: row 4 adds 1000 and the
  // open segment 9000 - 8500 = 500. Row 6 is then listed as well but adds no time, being open in
  // the database.
  const Case cases[] = {
      {"a past range", 2000, {5, 1, 2, 3}, 600 + 600},
      {"an end past now is now", 50'000, {5, 1, 2, 3, 4, 6, 99}, 600 + 600 + 1000 + 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto snap = load_activity_snapshot(db.conn(), status, 1000, c.end, 9000);
    ASSERT_TRUE(snap) << snap.error();
    std::vector<std::int64_t> ids;
    for (const auto& s : snap->segments) ids.push_back(s.id);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(snap->tracked_ms, c.tracked_ms);
    EXPECT_EQ(snap->break_ms, 100u);
    // Segment 99 starts after the past range and is missing from its list, yet it is still
    // reported as current.
    ASSERT_TRUE(snap->current) << "the capture state is now's";
    EXPECT_TRUE(snap->capture_enabled);
  }
  // The call with four arguments takes its last one as the end of the range and as now, so it must
  // match a later end held back to the same now.
  auto to_now = load_activity_snapshot(db.conn(), status, 1000, 9000);
  auto past_now = load_activity_snapshot(db.conn(), status, 1000, 50'000, 9000);
  ASSERT_TRUE(to_now && past_now);
  EXPECT_EQ(to_now->segments, past_now->segments);
}

// Row 1 and the status describe the same segment, matched by id. The row alone would add nothing,
// being open; the status supplies 5000 - 3000 = 2000. Without the match the list would hold the
// segment twice.
TEST(ActivitySnapshot, OpenSegmentWhoseRowIsListedIsNotRepeated) {
  testing_support::TestDb db;
  insert(db.conn(), {"activity", 3000, std::nullopt});  // id 1
  CaptureStatus status;
  status.current = open_segment(1, "activity", 3000);
  auto snap = load_activity_snapshot(db.conn(), status, 1000, 5000);
  ASSERT_TRUE(snap);
  ASSERT_EQ(snap->segments.size(), 1u);
  EXPECT_EQ(snap->tracked_ms, 2000u) << "the store's open segment counts once";

  // The temporary database lives until the end of this statement, so its connection stays valid
  // throughout the call.
  auto empty = load_activity_snapshot(testing_support::TestDb().conn(), CaptureStatus{}, 0, 5000);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->segments.empty());
  EXPECT_FALSE(empty->current);
}

// SQLite hands the rows over in end-time order with the open ones first; the
// list must still be in start order whatever the ends and ids say.
TEST(ActivitySnapshot, ListsInStartOrderWhateverTheEndsAndIdsSay) {
  // No current segment is set, so the order comes from the stored rows alone. Rows 4 and 5 both
  // start at 3000 and fall back to id order; by end time row 5 (3100) would come before row 4
  // (3500).
  testing_support::TestDb db;
  insert(db.conn(), {"activity", 4000, std::nullopt});  // id 1: open, the latest start
  insert(db.conn(), {"activity", 1000, 4500});          // id 2: long, ends last
  insert(db.conn(), {"break", 2000, 2500});             // id 3
  insert(db.conn(), {"focus", 3000, 3500});             // id 4: same start as id 5
  insert(db.conn(), {"activity", 3000, 3100});          // id 5
  insert(db.conn(), {"activity", 1500, 1600});          // id 6: written late, starts early
  auto snap = load_activity_snapshot(db.conn(), CaptureStatus{}, 0, 5000);
  ASSERT_TRUE(snap) << snap.error();
  std::vector<std::int64_t> ids;
  for (const auto& s : snap->segments) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 6, 3, 4, 5, 1}));
}

// SQLite can keep text in an integer column when it does not convert to a number, so the insert
// succeeds and the error appears when the row is read. The snapshot must pass that error on rather
// than skip the row and show totals that are too low.
TEST(ActivitySnapshot, UnreadableRowFailsTheWholeSnapshot) {
  testing_support::TestDb db;
  ASSERT_TRUE(
      db.conn().exec("INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES ('A', 'T', "
                     "'activity', 'soon', NULL)"));
  auto snap = load_activity_snapshot(db.conn(), CaptureStatus{}, 0, 5000);
  ASSERT_FALSE(snap);
  EXPECT_NE(snap.error().text.find("Invalid column type"), std::string::npos) << snap.error();
}

// App c has the latest last_seen, 50, but is left out because deleted_at is set. That leaves b
// (30) ahead of a (10).
TEST(ListApps, LiveAppsMostRecentFirst) {
  testing_support::TestDb db;
  ASSERT_TRUE(db.conn().exec(R"sql(
    INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, updated_at,
                      deleted_at, default_project_id)
    VALUES ('a', 'app', 'com.example.a', 'A', 0, 1, 10, 1, 10, NULL, NULL),
           ('b', 'site', 'example.org', 'Browser', 2, 1, 30, 1, 30, NULL, 'p1'),
           ('c', 'app', 'Gone', 'Gone', 0, 1, 50, 1, 50, 60, NULL);
  )sql"));
  auto apps = list_apps(db.conn());
  ASSERT_TRUE(apps) << apps.error();
  ASSERT_EQ(apps->size(), 2u);
  EXPECT_EQ((*apps)[0].id, "b");
  EXPECT_TRUE((*apps)[0].excluded) << "any non-zero value is excluded";
  EXPECT_EQ((*apps)[0].kind, "site");
  EXPECT_EQ((*apps)[0].default_project_id, "p1");
  EXPECT_EQ((*apps)[1].id, "a");
  EXPECT_FALSE((*apps)[1].excluded);
  EXPECT_FALSE((*apps)[1].deleted_at);
}

// The tick runs every second against years of segments: both range queries
// must reach their rows through an index instead of reading every segment,
// with and without the statistics that ANALYZE leaves behind.
TEST(SummaryQueries, UseTheEndTimeIndex) {
  testing_support::TestDb db;
  // Column 3 of EXPLAIN QUERY PLAN is the readable detail of each step. The two numbers fill the
  // parameters of the query being explained; the query itself is not run.
  auto plan = [&](const char* sql) {
    std::string text;
    auto st = db.conn().query(std::string("EXPLAIN QUERY PLAN ") + sql, 1000, 5000);
    EXPECT_TRUE(st) << st.error();
    while (*st->step()) text += st->get<std::string>(3) + "\n";
    return text;
  };
  auto check = [&](const char* when) {
    for (const char* sql : {kSumClosedSegmentsSql, kRangeSegmentsSql}) {
      std::string p = plan(sql);
      // SQLite words a step that walks through all rows as SCAN and one that seeks through an
      // index as SEARCH, so both checks are needed: no scan, and the expected index by name.
      EXPECT_EQ(p.find("SCAN segments"), std::string::npos) << when << ":\n" << p;
      EXPECT_NE(p.find("idx_segments_ended_at"), std::string::npos) << when << ":\n" << p;
    }
  };
  check("empty file");
  // Half a minute of activity in each of 2000 minutes. The products are computed as int; the
  // largest, just under 120 million, fits.
  for (int i = 0; i < 2000; ++i) insert(db.conn(), {"activity", i * 60'000, i * 60'000 + 30'000});
  ASSERT_TRUE(db.conn().exec("ANALYZE"));
  // ANALYZE changes the statistics the planner chooses by, so the same queries are checked again.
  check("after ANALYZE");
}

}  // namespace
}  // namespace activity
