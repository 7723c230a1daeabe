/*
 * Checks that a report summed from the table of entries held in memory has the same rows, or the
 * same error, as one summed by the database, and that a kept table is given up once the data
 * behind it changes. The fixture fills a database with repeatable pseudo-random entries, then
 * enables tables_. expect_same fetches the current table and calls run_report with and without it;
 * the first two tests put filters, bucket boundaries and groupings through it. The last test
 * covers the cases that yield no table, where the caller has to use the database.
 */
#include "activity/report_table.h"

#include <gtest/gtest.h>

#include "activity/migrations.h"
#include "activity/reports.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::EntryFilter;
using activity::ReportGroup;
using testing_support::add_entry;

constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 24 * kHour;
// Milliseconds, and not midnight UTC: a day in these tests is a 24-hour span counted from T, not a
// calendar day.
constexpr std::int64_t T = 1'700'000'000'000;

// A few hundred entries over ten days: every status, billable 0, 1 and a
// stray 2, projects with and without a client, one whose row is gone, no
// project or category, deleted entries, starts on bucket boundaries, and a
// search word in some descriptions.
class ReportTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = db_.conn();
    ASSERT_TRUE(activity::ensure_query_indexes(c));
    // Without the tracking, current() yields a null table, and expect_same would stop at its first
    // assertion.
    ASSERT_TRUE(activity::ensure_report_tracking(c));
    ASSERT_TRUE(c.exec(
        "INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'A', 1, 1), ('c2', 'B', 1, 1);"
        "INSERT INTO projects (id, client_id, name, color, created_at, updated_at) VALUES "
        "('p1', 'c1', 'One', '#000000', 1, 1), ('p2', 'c2', 'Two', '#000000', 1, 1), "
        "('p3', NULL, 'Three', '#000000', 1, 1);"));
    const char* statuses[] = {"approved", "pending", "building", "processing", "approved"};
    const std::optional<std::string> projects[] = {"p1", "p2", "p3", std::nullopt, "gone"};
    const std::optional<std::string> categories[] = {"k1", "k2", std::nullopt};
    // The fixed seed gives the same entries on each run, so a failure can be repeated. The high
    // bits of the state are used because the low bits of such a generator repeat with short
    // periods.
    std::uint32_t seed = 7;
    auto next = [&](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    for (int i = 0; i < 400; ++i) {
      // Every seventh entry starts exactly on a day boundary, T to T + 9 days; the others start on
      // a random minute up to 14399. So no start reaches T + 10 days, and the ten-day range holds
      // them all.
      const std::int64_t start =
          T + (i % 7 == 0 ? (i % 10) * kDay : static_cast<std::int64_t>(next(10 * 24 * 60)) * 60'000);
      // Initializers in braces run from left to right, so the calls to next() have a fixed order;
      // moving or adding one changes the data that follows. Lengths are 0 to 119 minutes, so an
      // entry may be empty.
      add_entry(c, {.id = "e" + std::to_string(i),
                    .started_at = start,
                    .ended_at = start + static_cast<std::int64_t>(next(120)) * 60'000,
                    .description = i % 5 == 0 ? "fix the build" : "work",
                    .status = statuses[next(5)],
                    .category_id = categories[next(3)],
                    .project_id = projects[next(5)],
                    .billable = next(2) == 1,
                    .deleted_at = i % 13 == 0 ? std::optional<std::int64_t>(T) : std::nullopt});
    }
    // A 2 matches neither billable filter, since these compare with 1 and 0, and adds to total_ms
    // but not to billable_ms. The table has to keep the number itself, not a bool, to agree.
    ASSERT_TRUE(c.exec("UPDATE time_entries SET billable = 2 WHERE id = 'e3'"));
    tables_.enable();
  }

  // The report from the table and from the database, which must agree.
  void expect_same(const EntryFilter& f, const std::vector<std::uint64_t>& bounds, ReportGroup g) {
    // `table` owns what get() hands out below, so it must live until run_report returns. A failed
    // assertion leaves only this helper; the calling loop goes on with its next case.
    auto table = tables_.current(db_.conn(), true);
    ASSERT_TRUE(table && *table);
    auto from_table = activity::run_report(db_.conn(), f, bounds, g, table->get());
    auto from_db = activity::run_report(db_.conn(), f, bounds, g);
    // Checked before either result is dereferenced: past this line both hold rows or both hold an
    // error.
    ASSERT_EQ(from_table.has_value(), from_db.has_value());
    if (from_db) {
      EXPECT_EQ(*from_table, *from_db)
          << "group " << static_cast<int>(g) << " filter " << json::dump(f.to_json());
    } else {
      EXPECT_EQ(from_table.error(), from_db.error());
    }
  }

  testing_support::TestDb db_;
  activity::ReportTables tables_;
};

TEST_F(ReportTableTest, SumsTheSameRowsAsTheDatabase) {
  auto table = tables_.current(db_.conn(), true);
  ASSERT_TRUE(table && *table);
  // Indexes 0, 13, ..., 390 are deleted, which makes 31, so 369 rows remain.
  EXPECT_EQ((*table)->rows.size(), 400u - 31u);  // the deleted ones left out

  const auto from = static_cast<std::uint64_t>(T);
  std::vector<std::uint64_t> days;
  for (int d = 0; d <= 10; ++d) days.push_back(from + static_cast<std::uint64_t>(d * kDay));
  const std::vector<std::uint64_t> one = {from, from + 10 * kDay};
  // Narrower than most of the filters' ranges and starting five hours into a day, so here the
  // boundaries, not the filter, decide which entries count. Two buckets of unequal length.
  const std::vector<std::uint64_t> inside = {from + kDay + 5 * kHour, from + 3 * kDay, from + 4 * kDay};
  const std::uint64_t end = from + 10 * kDay;
  // "none" selects entries without a link, "gone" an id that entries carry but no project row has,
  // "unknown" an id found nowhere, and an empty id sets no condition. The second range ends one
  // millisecond past day six, which lets in entries starting exactly there.
  const EntryFilter filters[] = {
      {.start_ms = from, .end_ms = end},
      {.start_ms = from + 2 * kDay, .end_ms = from + 6 * kDay + 1},
      {.start_ms = from, .end_ms = end, .project_id = "p1"},
      {.start_ms = from, .end_ms = end, .project_id = "none"},
      {.start_ms = from, .end_ms = end, .project_id = "gone"},
      {.start_ms = from, .end_ms = end, .project_id = "unknown"},
      {.start_ms = from, .end_ms = end, .project_id = ""},
      {.start_ms = from, .end_ms = end, .client_id = "c1"},
      {.start_ms = from, .end_ms = end, .client_id = "none"},
      {.start_ms = from, .end_ms = end, .category_id = "k2"},
      {.start_ms = from, .end_ms = end, .category_id = "none"},
      {.start_ms = from, .end_ms = end, .status = "pending"},
      {.start_ms = from, .end_ms = end, .status = "approved"},
      {.start_ms = from, .end_ms = end, .status = "other"},
      {.start_ms = from, .end_ms = end, .billable = true},
      {.start_ms = from, .end_ms = end, .billable = false},
      {.start_ms = from, .end_ms = end, .client_id = "c2", .status = "approved", .billable = true},
      {.start_ms = from, .end_ms = end, .search = " "},
      {.start_ms = from, .end_ms = end, .search = "fix"},
      {.start_ms = from, .end_ms = end, .app = "Editor"},
  };
  // 20 filters, 3 sets of boundaries and 6 groupings make 360 comparisons. With the app grouping,
  // the app filter or the search for "fix", run_report passes over the table it is given, so both
  // sides come from the database.
  for (const auto& f : filters)
    for (const auto& bounds : {days, one, inside})
      for (auto g : {ReportGroup::Project, ReportGroup::Client, ReportGroup::Category, ReportGroup::Status,
                     ReportGroup::None, ReportGroup::App})
        expect_same(f, bounds, g);
}

// Every change a report can see gives a new version, so a kept table is
// never used for data it does not hold; other changes keep it.
TEST_F(ReportTableTest, ChangesThatReportsSeeMakeTheTableStale) {
  auto& c = db_.conn();
  struct Change {
    const char* sql;
    // Whether the change must make the kept table stale.
    bool seen;
  };
  // The changes add up, as the database is not reset between them. The entries named here are not
  // among the deleted ones, whose numbers are multiples of 13. Adding 'gone' and deleting 'p3'
  // leave the entries' clients absent as before, yet a new version is expected for both.
  const Change changes[] = {
      {"UPDATE time_entries SET description = 'renamed' WHERE id = 'e1'", false},
      {"UPDATE time_entries SET status = 'approved' WHERE id = 'e1'", true},
      {"UPDATE time_entries SET ended_at = ended_at + 1 WHERE id = 'e2'", true},
      {"UPDATE time_entries SET billable = 1 - billable WHERE id = 'e4'", true},
      {"UPDATE time_entries SET project_id = 'p2', category_id = NULL WHERE id = 'e5'", true},
      {"UPDATE time_entries SET deleted_at = 5 WHERE id = 'e6'", true},
      {"DELETE FROM time_entries WHERE id = 'e8'", true},
      {"INSERT INTO time_entries (id, started_at, ended_at, description, created_at, updated_at) "
       "VALUES ('new', 1700000000000, 1700000060000, '', 1, 1)",
       true},
      {"UPDATE projects SET client_id = NULL WHERE id = 'p1'", true},
      {"UPDATE projects SET name = 'Renamed' WHERE id = 'p2'", false},
      {"INSERT INTO projects (id, name, color, created_at, updated_at) VALUES ('gone', 'Back', '#000000', 1, "
       "1)",
       true},
      {"DELETE FROM projects WHERE id = 'p3'", true},
  };
  const EntryFilter all{.start_ms = static_cast<std::uint64_t>(T),
                        .end_ms = static_cast<std::uint64_t>(T + 20 * kDay)};
  const std::vector<std::uint64_t> bounds = {all.start_ms, all.end_ms};
  for (const auto& change : changes) {
    // Brings the table up to date first, so that the check below sees the effect of this one
    // change.
    auto before = tables_.current(c, true);
    ASSERT_TRUE(before && *before);
    ASSERT_TRUE(c.exec(change.sql)) << change.sql;
    // With false, a stale table is not rebuilt and the answer is null; with true it would be
    // rebuilt and the staleness hidden.
    auto kept = tables_.current(c, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept != nullptr, !change.seen) << change.sql;
    // Fetches the table again, rebuilt where needed, and compares it with the changed data. This
    // would also show a change wrongly listed as unseen if it altered these sums.
    for (auto g : {ReportGroup::Project, ReportGroup::Client, ReportGroup::Status})
      expect_same(all, bounds, g);
  }
}

TEST_F(ReportTableTest, LeavesReportsToTheDatabaseWhenItCannotHoldThem) {
  auto& c = db_.conn();
  activity::ReportTables off;
  auto none = off.current(c, true);
  ASSERT_TRUE(none);
  // Having no table is a successful result holding null, not an error, here and in the two cases
  // below.
  EXPECT_EQ(*none, nullptr) << "off until enabled";

  // A value of another kind than the schema's is left to the database's
  // path, which reports it when it lies in the range.
  ASSERT_TRUE(c.exec("UPDATE time_entries SET billable = 'yes' WHERE id = 'e9'"));
  auto odd = tables_.current(c, true);
  ASSERT_TRUE(odd);
  EXPECT_EQ(*odd, nullptr);

  // A database of its own, without the fixture's tracking setup. The tables are enabled, so the
  // null cannot come from their being off.
  testing_support::TestDb untracked;
  activity::ReportTables tables;
  tables.enable();
  auto without = tables.current(untracked.conn(), true);
  ASSERT_TRUE(without);
  EXPECT_EQ(*without, nullptr) << "a file without the tracking table";
}

}  // namespace
