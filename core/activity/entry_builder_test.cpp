/*
 * Runs entry building against a test database and checks the rows it leaves in time_entries,
 * segments and classify_jobs. A test inserts segments or entries first, then builds with an
 * explicit `now`, so each time limit is reached by arithmetic from one fixed start and no test
 * waits. Tests on the fixture share one database and one open segment per test. Table-driven tests
 * make a new database for each case, because a build links segments and writes entries that the
 * next case would otherwise count. The last tests call groupable_segments and describe_segments
 * directly, without a database.
 */
#include "activity/entry_builder.h"

#include <gtest/gtest.h>

#include "activity/time_entry.h"
#include "ai/classify_jobs.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

// Rows are written with designated initializers that leave the other fields
// at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::OpenSegment;
using activity::SegmentBrief;
using testing_support::add_entry;
using testing_support::add_segment;
using testing_support::count_rows;
using testing_support::EntryRow;
using testing_support::SegmentRow;

// One minute in milliseconds. kEntryThresholdMs equals 5 * kMin, so a segment of 5 * kMin is
// exactly long enough to become an entry by itself.
constexpr std::int64_t kMin = 60'000;
// A start far above zero: a window from 0 takes in all rows, and `now - kDay` stays positive.
constexpr std::int64_t kT0 = 1'700'000'000'000;

// The fields stand in the column order of the SELECT in entries(), which fills them by position;
// change both together.
struct EntryView {
  std::string id;
  std::int64_t started_at;
  std::int64_t ended_at;
  std::string description;
  std::string status;
};

// GoogleTest makes a new fixture object for each test, so the database and the open segment never
// carry over from one test to another.
class EntryBuilderTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }

  // Passes `now` as the end of the window too, so segments starting later are not built. The
  // default `since` of 0 leaves nothing before the window; tests of older entries call
  // build_entries themselves.
  db::Result<bool> build(std::int64_t now, std::int64_t since = 0) {
    return activity::build_entries(conn(), current_, since, now, now);
  }

  // Sorted by start, so tests can take list[0] as the earlier entry and list[1] as the later one.
  std::vector<EntryView> entries() {
    auto st = conn().query(
        "SELECT id, started_at, ended_at, description, status FROM time_entries ORDER BY started_at");
    std::vector<EntryView> out;
    while (st->step().value())
      out.push_back({st->get<std::string>(0), st->get<std::int64_t>(1), st->get<std::int64_t>(2),
                     st->get<std::string>(3), st->get<std::string>(4)});
    return out;
  }

  // An empty answer means the column is NULL, so the segment belongs to no entry.
  std::optional<std::string> entry_of(std::int64_t segment_id) {
    return conn()
        .query_value<std::optional<std::string>>("SELECT entry_id FROM segments WHERE id = ?1", segment_id)
        .value();
  }

  // Opens a segment the way the store keeps it: the row and its in-memory copy.
  std::int64_t open_segment(const std::string& app, std::int64_t start) {
    // No end is given, which leaves the row open. The row and `current_` must name the same id,
    // because a build gets the store's open segment through `current_`.
    auto id = add_segment(conn(), {.app = app, .started_at = start});
    current_ = OpenSegment{.id = id, .app = app, .kind = "activity", .started_at = start};
    return id;
  }

  testing_support::TestDb db_;
  // Empty while no segment is open. Builds take it by reference and may point it at another row
  // when they split the open segment.
  std::optional<OpenSegment> current_;
};

// The minimum is inclusive: 299'999 ms makes no entry, 300'000 ms does. `now` lies ten minutes
// after the end, beyond the five minutes a group stays live, so each group is judged as finished
// and not as "building".
TEST_F(EntryBuilderTest, MinimumLengthOfAFinishedGroup) {
  struct Case {
    std::int64_t length;
    bool makes_entry;
  };
  for (auto c : {Case{240'000, false}, Case{299'999, false}, Case{300'000, true}, Case{400'000, true}}) {
    SCOPED_TRACE(c.length);
    testing_support::TestDb db;
    std::optional<OpenSegment> none;
    const std::int64_t end = kT0 + c.length;
    auto seg = add_segment(db.conn(), {.started_at = kT0, .ended_at = end});
    auto changed = activity::build_entries(db.conn(), none, 0, end + 10 * kMin, end + 10 * kMin);
    ASSERT_TRUE(changed) << changed.error();
    // A group that is too short writes nothing, so the build must also report that nothing
    // changed.
    EXPECT_EQ(*changed, c.makes_entry);
    EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM time_entries"), c.makes_entry ? 1 : 0);
    auto entry_id =
        db.conn().query_value<std::optional<std::string>>("SELECT entry_id FROM segments WHERE id = ?1", seg);
    // `entry_id` is a result holding an optional: `->has_value()` asks whether the column is set,
    // not whether the query worked, and `**entry_id` below reaches the string.
    EXPECT_EQ(entry_id->has_value(), c.makes_entry);
    if (!c.makes_entry) continue;
    // A finished entry is queued for classification at once.
    auto e = activity::get_time_entry(db.conn(), **entry_id);
    // The group starts as a "pending" candidate, but the same build queues its job, so the stored
    // status has already moved on to "processing".
    EXPECT_EQ(word(e->status), "processing");
    EXPECT_EQ(word(e->source), "auto");
    EXPECT_EQ(e->description_origin, "template");
    auto job = ai::store::get_classify_job(db.conn(), e->id);
    ASSERT_TRUE(job && *job);
    EXPECT_EQ(word((*job)->state), "queued");
  }
}

// The largest gap inside a group is inclusive: 300'000 ms still joins the two segments, one more
// millisecond parts them. Both segments last exactly the minimum of five minutes, so after a split
// each still makes its own entry and no segment is left unassigned in any case.
TEST_F(EntryBuilderTest, GapBetweenSegments) {
  struct Case {
    std::int64_t gap;
    size_t entries;
  };
  for (auto c : {Case{0, 1}, Case{300'000, 1}, Case{300'001, 2}}) {
    SCOPED_TRACE(c.gap);
    testing_support::TestDb db;
    std::optional<OpenSegment> none;
    add_segment(db.conn(), {.started_at = kT0, .ended_at = kT0 + 5 * kMin});
    const std::int64_t second = kT0 + 5 * kMin + c.gap;
    add_segment(db.conn(), {.started_at = second, .ended_at = second + 5 * kMin});
    const std::int64_t now = second + 60 * kMin;
    ASSERT_TRUE(activity::build_entries(db.conn(), none, 0, now, now));
    EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM time_entries"),
              static_cast<std::int64_t>(c.entries));
    EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM segments WHERE entry_id IS NULL"), 0);
  }
}

// The work on each side lasts ten minutes, enough for an entry of its own. The first entry must
// stop where the break starts and the second start where it ends, so the break's time is counted
// in neither.
TEST_F(EntryBuilderTest, BreakSeparatesAndStaysUnassigned) {
  add_segment(conn(), {.started_at = kT0, .ended_at = kT0 + 10 * kMin});
  auto brk = add_segment(
      conn(), {.app = "Idle", .kind = "break", .started_at = kT0 + 10 * kMin, .ended_at = kT0 + 20 * kMin});
  add_segment(conn(), {.started_at = kT0 + 20 * kMin, .ended_at = kT0 + 30 * kMin});
  ASSERT_TRUE(build(kT0 + 60 * kMin));
  auto list = entries();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ended_at, kT0 + 10 * kMin);
  EXPECT_EQ(list[1].started_at, kT0 + 20 * kMin);
  EXPECT_EQ(entry_of(brk), std::nullopt);
}

// A live group needs no minimum length: ten seconds are enough for a "building" entry. It ends at
// `now` because its segment is still open, and it gets no classify job until it is finished.
TEST_F(EntryBuilderTest, OpenSegmentMakesOneBuildingEntryThatARepeatLeavesAlone) {
  open_segment("Editor", kT0);
  const std::int64_t now = kT0 + 10'000;
  auto first = build(now);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(*first);
  auto list = entries();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].status, "building");
  EXPECT_EQ(list[0].description, "Untitled session");
  EXPECT_EQ(list[0].ended_at, now);
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM classify_jobs"), 0);

  // Reads all columns, so the comparison below also covers the generated id: a repeated build must
  // find the existing entry again, not replace it with a new one.
  auto row = [&] {
    auto st = conn().query("SELECT * FROM time_entries");
    EXPECT_TRUE(st->step().value_or(false));
    std::vector<db::Value> v;
    for (int i = 0; i < st->column_count(); ++i) v.push_back(st->get_value(i));
    return v;
  };
  auto before = row();
  auto second = build(now);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_EQ(row(), before);
}

// The live period is inclusive as well: 300'000 ms after its end the group is still "building",
// 300'001 ms after it is finished. Only then does its length count: 10'000 ms is below the
// minimum, so the entry goes away, while 400'000 ms is kept and queued.
TEST_F(EntryBuilderTest, ShortLiveGroupGoesStaleLongOneBecomesPending) {
  struct Case {
    std::int64_t length;
    std::int64_t after_end;
    const char* outcome;  // nullptr: the building entry is deleted
  };
  const Case cases[] = {
      {10'000, 300'000, "building"},
      {10'000, 300'001, nullptr},
      {400'000, 300'001, "processing"},
  };
  for (const auto& c : cases) {
    // The sums 310'000, 310'001 and 700'001 differ, so each names one case.
    SCOPED_TRACE(c.length + c.after_end);
    testing_support::TestDb db;
    std::optional<OpenSegment> current;
    auto seg = add_segment(db.conn(), {.started_at = kT0});
    current = OpenSegment{.id = seg, .app = "Editor", .kind = "activity", .started_at = kT0};
    // The first build runs while the segment is open, so a live entry exists before the segment
    // closes.
    ASSERT_TRUE(activity::build_entries(db.conn(), current, 0, kT0 + c.length, kT0 + c.length));
    // The segment closes; the store forgets it.
    ASSERT_TRUE(db.conn().execute("UPDATE segments SET ended_at = ?1", kT0 + c.length));
    // Must go with the UPDATE above: the row has an end now, so the build may no longer be told
    // that the segment is open.
    current.reset();
    const std::string live_id = db.conn().query_value<std::string>("SELECT id FROM time_entries").value();
    const std::int64_t now = kT0 + c.length + c.after_end;
    auto changed = activity::build_entries(db.conn(), current, 0, now, now);
    ASSERT_TRUE(changed) << changed.error();
    if (c.outcome == nullptr) {
      // Removing the live entry counts as a change, and its segment must be freed, or it would
      // point at an entry that no longer exists.
      EXPECT_TRUE(*changed);
      EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM time_entries"), 0);
      EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM segments WHERE entry_id IS NOT NULL"), 0);
    } else {
      EXPECT_EQ(db.conn().query_value<std::string>("SELECT status FROM time_entries").value(), c.outcome);
      // The finished entry keeps the id the live one had, and so do its segment and job.
      EXPECT_EQ(db.conn().query_value<std::string>("SELECT id FROM time_entries").value(), live_id);
      EXPECT_EQ(db.conn().query_value<std::string>("SELECT entry_id FROM segments").value(), live_id);
    }
  }
}

// A live entry whose block ended before the background rebuild's window (the
// last 24 hours) is finished by a rebuild of that window, at its last
// segment's end, instead of staying "building" and running to now.
TEST_F(EntryBuilderTest, StaleBuildingEntryBeforeTheWindowIsFinished) {
  // The same 24 hours that recent_build_since goes back, so `now - kDay` is where the background
  // window starts.
  constexpr std::int64_t kDay = 86'400'000;
  struct Case {
    const char* name;
    std::int64_t length;
    bool closed;
    const char* outcome;  // nullptr: the building entry is deleted
  };
  // The lengths fall above and below the five-minute minimum. In the open case the second segment
  // starts at 13 h and the window at 26 h - 24 h = 2 h, so the entry begins before the window
  // while its open segment lies inside it.
  const Case cases[] = {
      {"long block, closed", 40 * kMin, true, "processing"},
      {"short block, closed", 2 * kMin, true, nullptr},
      {"still open after a day", 26 * 60 * kMin, false, "building"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestDb db;
    std::optional<OpenSegment> current;
    // The two halves touch, so their gap is 0 and they form one group. Only the second is open.
    auto first = add_segment(db.conn(), {.started_at = kT0, .ended_at = kT0 + c.length / 2});
    auto last = add_segment(db.conn(), {.started_at = kT0 + c.length / 2});
    current = OpenSegment{.id = last, .app = "Editor", .kind = "activity", .started_at = kT0 + c.length / 2};
    ASSERT_TRUE(activity::build_entries(db.conn(), current, 0, kT0 + c.length, kT0 + c.length));
    const std::string live_id = db.conn().query_value<std::string>("SELECT id FROM time_entries").value();
    if (c.closed) {
      ASSERT_TRUE(db.conn().execute("UPDATE segments SET ended_at = ?1 WHERE id = ?2", kT0 + c.length, last));
      current.reset();
    }
    // Days later, the background rebuild of the last 24 hours.
    const std::int64_t now = kT0 + c.length + (c.closed ? 3 * kDay : 0);
    // For the closed cases the window starts two days after the last segment ended. No segment
    // starts in it, so a change can only come from finishing older "building" entries.
    auto changed = activity::build_entries(db.conn(), current, now - kDay, now, now);
    ASSERT_TRUE(changed) << changed.error();
    if (c.outcome == nullptr) {
      EXPECT_TRUE(*changed);
      EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM time_entries"), 0);
      continue;
    }
    auto st = db.conn().query("SELECT id, status, started_at, ended_at FROM time_entries");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->get<std::string>(1), c.outcome);
    // The open entry is still growing, so only its status is checked.
    if (!c.closed) continue;
    EXPECT_TRUE(*changed);
    EXPECT_EQ(st->get<std::string>(0), live_id);
    EXPECT_EQ(st->get<std::int64_t>(2), kT0);
    EXPECT_EQ(st->get<std::int64_t>(3), kT0 + c.length);
    // The first segment also starts before the window; finishing the entry must not cut its link.
    EXPECT_EQ(
        db.conn().query_value<std::string>("SELECT entry_id FROM segments WHERE id = ?1", first).value(),
        live_id);
  }
}

// The loose segments last 10 and 18 minutes, long enough for entries of their own, so it is the
// overlap with a fixed span that leaves them unassigned.
TEST_F(EntryBuilderTest, FixedEntriesKeepTheirSegments) {
  // An approved entry holds one segment; a loose segment overlaps it.
  add_entry(conn(), {.id = "approved", .started_at = kT0, .ended_at = kT0 + 20 * kMin, .status = "approved"});
  auto held = add_segment(conn(), {.started_at = kT0, .ended_at = kT0 + 20 * kMin, .entry_id = "approved"});
  auto loose = add_segment(conn(), {.started_at = kT0 + 5 * kMin, .ended_at = kT0 + 15 * kMin});
  // A deleted entry's span keeps a loose segment out too.
  add_entry(conn(),
            {.id = "deleted", .started_at = kT0 + 60 * kMin, .ended_at = kT0 + 80 * kMin, .deleted_at = 5});
  auto under_deleted = add_segment(conn(), {.started_at = kT0 + 61 * kMin, .ended_at = kT0 + 79 * kMin});
  ASSERT_TRUE(build(kT0 + 200 * kMin));
  EXPECT_EQ(entry_of(held), "approved");
  EXPECT_EQ(entry_of(loose), std::nullopt);
  EXPECT_EQ(entry_of(under_deleted), std::nullopt);
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM time_entries"), 2);
  // The build ran at a time above kT0, so an updated_at of 1 shows that it did not stamp the
  // approved row.
  EXPECT_EQ(activity::get_time_entry(conn(), "approved")->updated_at, 1);
}

// The entry ends at minute 10 and the window starts at minute 30, so a search by time span alone
// would miss the entry. It has to be found through the segment's entry_id; otherwise the segment
// would look free, and its group would take over the id "approved" and overwrite the entry.
TEST_F(EntryBuilderTest, ShortenedApprovedEntryOutsideTheWindowIsNotRewritten) {
  // The user cut the approved entry back to end before the window; its later
  // segment still points at it.
  add_entry(conn(), {.id = "approved", .started_at = kT0, .ended_at = kT0 + 10 * kMin, .status = "approved"});
  auto late = add_segment(
      conn(), {.started_at = kT0 + 60 * kMin, .ended_at = kT0 + 80 * kMin, .entry_id = "approved"});
  const std::int64_t now = kT0 + 200 * kMin;
  auto changed = activity::build_entries(conn(), current_, kT0 + 30 * kMin, now, now);
  ASSERT_TRUE(changed) << changed.error();
  auto e = activity::get_time_entry(conn(), "approved");
  EXPECT_EQ(word(e->status), "approved");
  EXPECT_EQ(e->ended_at, kT0 + 10 * kMin);
  EXPECT_EQ(entry_of(late), "approved");
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM time_entries"), 1);
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM classify_jobs"), 0);
}

// The open segment starts at minute 10, inside a fixed span that ends at minute 20. Over an
// approved entry it still gets a live entry; over a deleted one it does not, so deleted time does
// not come back.
TEST_F(EntryBuilderTest, OpenSegmentIgnoresApprovedOverlapButNotDeleted) {
  add_entry(conn(), {.id = "approved", .started_at = kT0, .ended_at = kT0 + 20 * kMin, .status = "approved"});
  open_segment("Editor", kT0 + 10 * kMin);
  ASSERT_TRUE(build(kT0 + 30 * kMin));
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM time_entries WHERE status = 'building'"), 1);

  // The second half needs its own database and open segment, because the fixture's already hold
  // the approved entry and the live one.
  testing_support::TestDb db;
  add_entry(db.conn(), {.id = "gone", .started_at = kT0, .ended_at = kT0 + 20 * kMin, .deleted_at = 5});
  auto seg = add_segment(db.conn(), {.started_at = kT0 + 10 * kMin});
  std::optional<OpenSegment> current =
      OpenSegment{.id = seg, .app = "Editor", .kind = "activity", .started_at = kT0 + 10 * kMin};
  ASSERT_TRUE(activity::build_entries(db.conn(), current, 0, kT0 + 30 * kMin, kT0 + 30 * kMin));
  EXPECT_EQ(count_rows(db.conn(), "SELECT COUNT(*) FROM time_entries WHERE status = 'building'"), 0);
}

// The first build leaves a live entry from minute 0 to 20 whose segment is still open. Once that
// entry is approved it may not grow, so the build at minute 30 cuts the segment at minute 20 and
// gives the rest to a new live entry.
TEST_F(EntryBuilderTest, ApprovingTheLiveEntrySplitsTheOpenSegment) {
  auto seg = open_segment("Editor", kT0);
  ASSERT_TRUE(build(kT0 + 20 * kMin));
  const std::string live = entries().at(0).id;
  ASSERT_TRUE(conn().execute("UPDATE time_entries SET status = 'approved' WHERE id = ?1", live));

  ASSERT_TRUE(build(kT0 + 30 * kMin));
  // The approved part ends at the entry's end; the rest is a new open row.
  EXPECT_EQ(conn().query_value<std::int64_t>("SELECT ended_at FROM segments WHERE id = ?1", seg).value(),
            kT0 + 20 * kMin);
  EXPECT_EQ(entry_of(seg), live);
  ASSERT_TRUE(current_);
  // `current_` has to follow the remainder, which is the part still running; the old id now names
  // a closed row.
  EXPECT_NE(current_->id, seg);
  EXPECT_EQ(current_->started_at, kT0 + 20 * kMin);
  auto list = entries();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].status, "building");
  EXPECT_NE(list[1].id, live);
  EXPECT_EQ(list[1].started_at, kT0 + 20 * kMin);
  EXPECT_EQ(entry_of(current_->id), list[1].id);
}

// The origin "user" marks the text as typed. The next build moves the entry's end from minute 1 to
// minute 2 but must not put the generated description back.
TEST_F(EntryBuilderTest, TypedDescriptionSurvivesRewrites) {
  open_segment("Editor", kT0);
  ASSERT_TRUE(build(kT0 + kMin));
  ASSERT_TRUE(conn().execute("UPDATE time_entries SET description = 'Writing', description_origin = 'user'"));
  auto changed = build(kT0 + 2 * kMin);
  ASSERT_TRUE(changed) << changed.error();
  // The live entry grew, but its status stayed: no change to announce.
  EXPECT_FALSE(*changed);
  auto list = entries();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].description, "Writing");
  EXPECT_EQ(list[0].ended_at, kT0 + 2 * kMin);
}

// With `now` at minute 60 only "blank" qualifies: "typed" already has a description, and "future"
// ends at minute 90. There are no segments here, so queueing a job is by itself enough for the
// build to report a change.
TEST_F(EntryBuilderTest, QueuesManualEntriesWithoutDescriptionOnceEnded) {
  add_entry(
      conn(),
      {.id = "typed", .started_at = kT0, .ended_at = kT0 + kMin, .description = "x", .source = "manual"});
  add_entry(conn(), {.id = "blank", .started_at = kT0, .ended_at = kT0 + kMin, .source = "manual"});
  add_entry(conn(), {.id = "future", .started_at = kT0, .ended_at = kT0 + 90 * kMin, .source = "manual"});
  auto changed = build(kT0 + 60 * kMin);
  ASSERT_TRUE(changed);
  EXPECT_TRUE(*changed);
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM classify_jobs"), 1);
  EXPECT_EQ(word(activity::get_time_entry(conn(), "blank")->status), "processing");
}

// In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
// the build has to roll back the rest itself. The trigger's text comes through as the error.
TEST_F(EntryBuilderTest, FailedBuildLeavesNothing) {
  add_segment(conn(), {.started_at = kT0, .ended_at = kT0 + 10 * kMin});
  // The queue cannot take the job: the whole build is rolled back.
  ASSERT_TRUE(conn().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON classify_jobs BEGIN SELECT RAISE(ABORT, 'queue full'); END"));
  auto r = build(kT0 + 60 * kMin);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "queue full");
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM time_entries"), 0);
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM segments WHERE entry_id IS NOT NULL"), 0);
  // Autocommit is on again only when no transaction is left open; a leftover one would make the
  // next BEGIN on this connection fail.
  EXPECT_TRUE(conn().autocommit());
}

// The segment must belong to the entry named in the call. With "other" no row matches, and the
// count of 1 shows that no remainder was inserted either.
TEST_F(EntryBuilderTest, SplitSegmentRefusesAForeignSegment) {
  add_entry(conn(), {.id = "e1", .started_at = kT0, .ended_at = kT0 + 20 * kMin});
  auto seg = add_segment(conn(), {.started_at = kT0, .ended_at = kT0 + 20 * kMin, .entry_id = "e1"});
  auto r = activity::split_segment(conn(), current_, seg, "other", kT0 + kMin, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Query returned no rows");
  EXPECT_EQ(count_rows(conn(), "SELECT COUNT(*) FROM segments"), 1);

  // Cuts 0 to 20 at minute 5: "e1" keeps 0 to 5 and "e2" gets 5 to 20. The remainder is a new row
  // with a higher id, so it comes second in the query below.
  ASSERT_TRUE(activity::split_segment(conn(), current_, seg, "e1", kT0 + 5 * kMin, std::string("e2")));
  auto st = conn().query("SELECT started_at, ended_at, entry_id FROM segments ORDER BY id");
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->get<std::int64_t>(1), kT0 + 5 * kMin);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->get<std::int64_t>(0), kT0 + 5 * kMin);
  EXPECT_EQ(st->get<std::int64_t>(1), kT0 + 20 * kMin);
  EXPECT_EQ(st->get<std::string>(2), "e2");
}

// Spans are half-open: a loose segment starting at 600 is clear of the span that ends there, while
// 450 to 550 is not. A segment of a live entry is kept even inside a fixed span, and one of a
// fixed entry is refused wherever it lies. An open segment is stopped by a deleted span but not by
// an approved one.
TEST(GroupableSegments, WhichSegmentsMayJoinAGroup) {
  using activity::EntryCandidate;
  // A fixed deleted entry over [100, 200) and a fixed approved one over [500, 600).
  const std::vector<EntryCandidate> fixed = {
      {.deleted_at = 1,
       .id = "deleted",
       .status = activity::EntryStatus::Pending,
       .started_at = 100,
       .ended_at = 200},
      {.id = "approved", .status = activity::EntryStatus::Approved, .started_at = 500, .ended_at = 600},
  };
  // Later than all starts and ends used below, so no case lies in the future.
  const std::int64_t now = 1000;
  struct Case {
    const char* name;
    SegmentBrief segment;
    bool kept;
  };
  // `{}` for the entry means a loose segment; the break case passes it only to reach the last
  // argument.
  auto seg = [](std::int64_t start, std::optional<std::int64_t> end, std::optional<std::string> entry = {},
                std::string kind = "activity") {
    return SegmentBrief{.id = 1,
                        .app = "A",
                        .kind = std::move(kind),
                        .started_at = start,
                        .ended_at = end,
                        .entry_id = std::move(entry)};
  };
  const Case cases[] = {
      {"loose, clear of fixed spans", seg(700, 800), true},
      {"break", seg(700, 800, {}, "break"), false},
      {"zero length", seg(700, 700), false},
      {"ends before it starts", seg(800, 700), false},
      {"belongs to a fixed entry", seg(700, 800, "approved"), false},
      {"belongs to a live entry, inside a fixed span", seg(520, 580, "live"), true},
      {"loose, overlapping the approved span", seg(450, 550), false},
      {"loose, touching the approved span's end", seg(600, 650), true},
      {"loose, overlapping the deleted span", seg(150, 250), false},
      {"open, overlapping the approved span", seg(550, std::nullopt), true},
      {"open, overlapping the deleted span", seg(150, std::nullopt), false},
      {"open, starting after every span", seg(900, std::nullopt), true},
  };
  // Each segment is tested alone, so the size of the result, 1 or 0, tells whether it was kept.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SegmentBrief> one = {c.segment};
    EXPECT_EQ(activity::groupable_segments(one, fixed, now).size(), c.kept ? 1u : 0u);
  }
}

// Leaves the id and entry_id unset, since the description depends only on application, title and
// times.
SegmentBrief brief(std::string app, std::string title, std::int64_t start, std::optional<std::int64_t> end) {
  return SegmentBrief{.app = std::move(app),
                      .title = std::move(title),
                      .kind = "activity",
                      .started_at = start,
                      .ended_at = end};
}

TEST(DescribeSegments, Cases) {
  // Time is summed per application: A has six segments of 50'000 ms, 300'000 in all, and beats B's
  // single 240'000. Of A's titles, "  t1 " is trimmed and counts as a repeat of "t1", "A" only
  // repeats the application's name and is dropped, and "t4" is the fourth distinct title, past the
  // limit of three.
  std::vector<SegmentBrief> mixed = {
      brief("A", "t1", 0, 50'000),        brief("A", "  t1 ", 50'000, 100'000),
      brief("A", "A", 100'000, 150'000),  brief("B", "other", 150'000, 390'000),
      brief("A", "t2", 390'000, 440'000), brief("A", "t3", 440'000, 490'000),
      brief("A", "t4", 490'000, 540'000),
  };
  EXPECT_EQ(activity::describe_segments(mixed), "A: t1, t2, t3");
  EXPECT_EQ(activity::describe_segments({}), "Work");
  // Without a usable title the application stands alone, with no colon after it.
  std::vector<SegmentBrief> untitled = {brief("Terminal", "", 0, 1000)};
  EXPECT_EQ(activity::describe_segments(untitled), "Terminal");
  // An open segment weighs one second, so a short closed one outweighs it.
  std::vector<SegmentBrief> open = {brief("Open", "x", 0, std::nullopt), brief("Closed", "y", 0, 2000)};
  EXPECT_EQ(activity::describe_segments(open), "Closed: y");
}

}  // namespace
