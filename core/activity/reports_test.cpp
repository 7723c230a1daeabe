/*
 * Checks run_report against the database alone, with small sets of entries whose sums can be
 * worked out by hand. The first test covers the limits on boundaries and the passing on of errors,
 * the second which bucket an entry falls into. The ReportCells fixture then holds four entries,
 * two of them with segments, and run() reports on them by one grouping at a time. Groupings by
 * entry count whole entries in the bucket of their start, while the app grouping counts the time
 * segments share with their entry, so the two give different totals for the same data.
 */
#include "activity/reports.h"

#include <gtest/gtest.h>

#include <numeric>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::ReportGroup;
using activity::ReportRow;
using testing_support::add_entry;
using testing_support::add_segment;

constexpr std::int64_t kMin = 60'000;
// The same instant twice: unsigned for filters and boundaries, signed for the times stored in
// entries.
constexpr std::uint64_t kT0 = 1'700'000'000'000;
constexpr auto T = static_cast<std::int64_t>(kT0);

TEST(Reports, Validation) {
  testing_support::TestDb db;
  activity::EntryFilter f{.start_ms = kT0, .end_ms = kT0 + 1000};
  // One more than kMaxReportBoundaries allows. Without its last value it has 401, the largest
  // accepted number, making 400 buckets of one millisecond.
  std::vector<std::uint64_t> many(402);
  std::iota(many.begin(), many.end(), kT0);
  struct Case {
    std::vector<std::uint64_t> bounds;
    const char* error;  // nullptr: accepted
  };
  // The number of boundaries is checked before their order. Equal neighbours are refused like
  // descending ones, as the bucket between them would be empty. An accepted case succeeds although
  // the database has no entries.
  const Case cases[] = {
      {{kT0}, "expected 2 to 401 bucket boundaries, got 1"},
      {{}, "expected 2 to 401 bucket boundaries, got 0"},
      {many, "expected 2 to 401 bucket boundaries, got 402"},
      {std::vector<std::uint64_t>(many.begin(), many.end() - 1), nullptr},
      {{kT0, kT0 + 5, kT0 + 5}, "bucket boundaries must ascend"},
      {{kT0 + 5, kT0}, "bucket boundaries must ascend"},
      {{kT0, kT0 + 1}, nullptr},
  };
  for (const auto& c : cases) {
    auto r = activity::run_report(db.conn(), f, c.bounds, ReportGroup::None);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_TRUE(r) << r.error();
    }
  }
  // Group words are matched by case: "app" is known, "Project" is not.
  EXPECT_EQ(activity::parse_report_group("Project").error(), "unknown grouping Project");
  EXPECT_EQ(activity::parse_report_group("app").value(), ReportGroup::App);
  // Filter errors pass through.
  auto bad =
      activity::run_report(db.conn(), {.start_ms = 5}, std::vector<std::uint64_t>{1, 2}, ReportGroup::None);
  // The boundaries 1 and 2 pass the checks that run_report makes first, so this error comes from
  // building the filter's clauses.
  EXPECT_EQ(bad.error(), "the range must end after it starts");
}

// Entries land in the bucket holding their start, wherever the rows come from:
// written out of start order, some exactly on a boundary, one deleted, with
// groups that share a bucket coming out by key, the absent key first.
TEST(Reports, EntriesFallIntoTheBucketOfTheirStart) {
  testing_support::TestDb db;
  auto& c = db.conn();
  struct At {
    const char* id;
    std::int64_t start_min;
    std::optional<std::string> project;
  };
  // Minutes 60 and 120 lie on a boundary and belong to the bucket that begins there, while 59 and
  // 179 are the last minutes of theirs. e9 at 180 starts on the final boundary, which opens no
  // bucket, so it is left out although the filter reaches further.
  const At entries[] = {{"e1", 59, "pb"},  {"e2", 0, "pa"},   {"e3", 120, std::nullopt}, {"e4", 60, "pb"},
                        {"e5", 61, "pa"},  {"e6", 179, "pb"}, {"e7", 125, "pb"},         {"e8", 1, "pa"},
                        {"e9", 180, "pa"}, {"e0", 30, "pa"}};
  // Each entry lasts one minute, so a row's total in minutes equals its number of entries.
  for (const auto& e : entries)
    add_entry(c,
              {.id = e.id,
               .started_at = T + e.start_min * kMin,
               .ended_at = T + e.start_min * kMin + kMin,
               .project_id = e.project,
               .deleted_at = std::string_view(e.id) == "e0" ? std::optional<std::int64_t>(T) : std::nullopt});
  const std::vector<std::uint64_t> bounds = {kT0, kT0 + 60 * kMin, kT0 + 120 * kMin, kT0 + 180 * kMin};
  using K = std::optional<std::string>;
  const std::int64_t m = kMin;
  // Fields are key, bucket, total, entries, approved, pending and billable. In bucket 0, pa has e2
  // and e8, giving two minutes; counting the deleted e0 would make it three.
  const std::vector<ReportRow> by_project = {
      {"pa", 0, 2 * m, 2, 0, 2, 0}, {"pb", 0, m, 1, 0, 1, 0}, {"pa", 1, m, 1, 0, 1, 0},
      {"pb", 1, m, 1, 0, 1, 0},     {K{}, 2, m, 1, 0, 1, 0},  {"pb", 2, 2 * m, 2, 0, 2, 0},
  };
  // The second filter starts at minute 60 and so drops bucket 0. The rest keep their numbers 1 and
  // 2, because a bucket is numbered by its boundaries, not by the filter: the sums must jump from
  // bucket 0 straight to 1 at the first row.
  for (const auto& filter :
       {activity::EntryFilter{.start_ms = kT0, .end_ms = kT0 + 1000 * kMin},
        activity::EntryFilter{.start_ms = kT0 + 60 * kMin, .end_ms = kT0 + 1000 * kMin}}) {
    auto r = activity::run_report(c, filter, bounds, ReportGroup::Project);
    ASSERT_TRUE(r) << r.error();
    // The first two expected rows are those of bucket 0.
    const auto skip = filter.start_ms == kT0 ? 0 : 2;
    EXPECT_EQ(*r, std::vector<ReportRow>(by_project.begin() + skip, by_project.end()));
  }
  activity::EntryFilter only_pb{.start_ms = kT0, .end_ms = kT0 + 1000 * kMin, .project_id = "pb"};
  auto r = activity::run_report(c, only_pb, bounds, ReportGroup::None);
  ASSERT_TRUE(r) << r.error();
  // With no grouping the key is absent even though the filter picks one project. The rows are e1,
  // then e4, then e6 and e7 together.
  EXPECT_EQ(*r, (std::vector<ReportRow>{
                    {K{}, 0, m, 1, 0, 1, 0}, {K{}, 1, m, 1, 0, 1, 0}, {K{}, 2, 2 * m, 2, 0, 2, 0}}));
}

class ReportCells : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = db_.conn();
    ASSERT_TRUE(
        c.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'Acme', 1, 1);"
               "INSERT INTO projects (id, client_id, name, color, created_at, updated_at) VALUES "
               "('p1', 'c1', 'Site', '#000000', 1, 1);"));
    // Bucket 0 is [T, T+60m), bucket 1 [T+60m, T+120m).
    // a: starts in bucket 0 and runs into bucket 1; two apps and a break.
    add_entry(c, {.id = "a",
                  .started_at = T + 30 * kMin,
                  .ended_at = T + 90 * kMin,
                  .status = "approved",
                  .category_id = "k1",
                  .project_id = "p1",
                  .billable = true});
    // Of a's 60 minutes, 20 go to Editor and 30 to the browser segment; the last 10 are a break,
    // which the app grouping skips. So a counts 50 minutes there and 60 in the other groupings.
    add_segment(c,
                {.app = "Editor", .started_at = T + 30 * kMin, .ended_at = T + 50 * kMin, .entry_id = "a"});
    // A segment with a domain is grouped under the domain, so "Browser" is not a key in the
    // results.
    add_segment(c, {.app = "Browser",
                    .started_at = T + 50 * kMin,
                    .ended_at = T + 80 * kMin,
                    .entry_id = "a",
                    .domain = "example.com"});
    add_segment(c, {.app = "Idle",
                    .kind = "break",
                    .started_at = T + 80 * kMin,
                    .ended_at = T + 90 * kMin,
                    .entry_id = "a"});
    add_entry(c, {.id = "b", .started_at = T + 70 * kMin, .ended_at = T + 80 * kMin, .status = "pending"});
    // Overruns the entry by five minutes at both ends.
    add_segment(c,
                {.app = "Editor", .started_at = T + 65 * kMin, .ended_at = T + 85 * kMin, .entry_id = "b"});
    // c and d have no segments, so the app grouping, which joins on segments, has no row for them.
    // Their statuses are neither approved nor pending.
    add_entry(c, {.id = "c", .started_at = T + 100 * kMin, .ended_at = T + 110 * kMin, .status = "building"});
    add_entry(c,
              {.id = "d", .started_at = T + 105 * kMin, .ended_at = T + 110 * kMin, .status = "processing"});
  }

  std::vector<ReportRow> run(ReportGroup g) {
    activity::EntryFilter f{.start_ms = kT0, .end_ms = kT0 + 200 * kMin};
    std::vector<std::uint64_t> bounds = {kT0, kT0 + 60 * kMin, kT0 + 120 * kMin};
    auto r = activity::run_report(db_.conn(), f, bounds, g);
    // Not an ASSERT, which cannot be used in a function that returns a value; a failed report is
    // noted and compared as no rows.
    EXPECT_TRUE(r) << r.error();
    auto rows = r.value_or(std::vector<ReportRow>{});
    // Groups inside a bucket come in the database's order: sort for comparing.
    std::sort(rows.begin(), rows.end(), [](const ReportRow& x, const ReportRow& y) {
      // An absent key sorts before any text, and text by bytes, so "Editor" comes before
      // "example.com".
      return std::tie(x.bucket, x.key) < std::tie(y.bucket, y.key);
    });
    return rows;
  }

  testing_support::TestDb db_;
};

TEST_F(ReportCells, ByEntryGroupings) {
  const std::int64_t m = kMin;
  using K = std::optional<std::string>;
  // a runs until minute 90 but counts wholly in bucket 0, where it starts. Bucket 1 sums b, c and
  // d as 10 + 10 + 5 = 25 minutes; of these only b is pending.
  EXPECT_EQ(run(ReportGroup::None), (std::vector<ReportRow>{
                                        {K{}, 0, 60 * m, 1, 60 * m, 0, 60 * m},
                                        {K{}, 1, 25 * m, 3, 0, 1, 0},
                                    }));
  EXPECT_EQ(run(ReportGroup::Project), (std::vector<ReportRow>{
                                           {"p1", 0, 60 * m, 1, 60 * m, 0, 60 * m},
                                           {K{}, 1, 25 * m, 3, 0, 1, 0},
                                       }));
  EXPECT_EQ(run(ReportGroup::Category), (std::vector<ReportRow>{
                                            {"k1", 0, 60 * m, 1, 60 * m, 0, 60 * m},
                                            {K{}, 1, 25 * m, 3, 0, 1, 0},
                                        }));
  // The client is reached through the entry's project: a has p1, which belongs to c1. The entries
  // of bucket 1 have no project and stay in the report under an absent key.
  EXPECT_EQ(run(ReportGroup::Client)[0].key, "c1");
  EXPECT_EQ(run(ReportGroup::Client)[1].key, std::nullopt);
  // building and processing fall under 'pending' without adding to its count.
  EXPECT_EQ(run(ReportGroup::Status), (std::vector<ReportRow>{
                                          {"approved", 0, 60 * m, 1, 60 * m, 0, 60 * m},
                                          {"pending", 1, 25 * m, 3, 0, 1, 0},
                                      }));
}

TEST_F(ReportCells, ByAppCountsSegmentOverlap) {
  const std::int64_t m = kMin;
  // Segments go to the bucket where their entry starts, so the browser segment's 30 minutes stay
  // in bucket 0 although it runs until minute 80. Approved and billable time is the same overlap,
  // taken from the status and billable flag of the entry.
  EXPECT_EQ(run(ReportGroup::App), (std::vector<ReportRow>{
                                       {"Editor", 0, 20 * m, 1, 20 * m, 0, 20 * m},
                                       {"example.com", 0, 30 * m, 1, 30 * m, 0, 30 * m},
                                       // b's segment is clipped to the entry: 10 minutes.
                                       {"Editor", 1, 10 * m, 1, 0, 1, 0},
                                   }));
}

}  // namespace
