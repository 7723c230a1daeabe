#include "services/entries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "activity/entry_builder.h"
#include "testing/entry_rows.h"
#include "testing/test_app_state.h"
#include "testing/test_db.h"

// Rows are written with designated initializers that leave the other fields
// at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using testing_support::add_entry;
using testing_support::add_segment;

constexpr std::int64_t kMin = 60'000;
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr std::int64_t kDays = 12;
constexpr std::int64_t kNow = kT0 + kDays * kDay;

// Twelve days of work in runs with short and long gaps, made the same every
// time, with what a build must leave alone or reach across: approved and
// deleted entries over loose segments, one approved entry whose segments
// lie on both sides of a long gap, a segment running past midnight, breaks,
// and an open segment at the end.
void seed(db::Connection& conn) {
  std::mt19937 random(7);
  const auto minutes = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random) * kMin;
  };
  const char* apps[] = {"Editor", "Mail", "Browser", "Terminal"};
  for (std::int64_t day = 0; day < kDays; ++day) {
    std::int64_t t = kT0 + day * kDay + 8 * 60 * kMin;
    for (int run = 0; run < 40; ++run) {
      const std::int64_t length = minutes(1, 25);
      add_segment(conn, {.app = apps[random() % 4],
                         .title = "t" + std::to_string(random() % 6),
                         .kind = random() % 17 == 0 ? "break" : "activity",
                         .started_at = t,
                         .ended_at = t + length});
      t += length + (random() % 5 == 0 ? minutes(6, 90) : minutes(0, 4));
    }
  }
  add_entry(conn, {.id = "approved",
                   .started_at = kT0 + 9 * 60 * kMin,
                   .ended_at = kT0 + 11 * 60 * kMin,
                   .status = "approved"});
  add_entry(conn, {.id = "gone",
                   .started_at = kT0 + 2 * kDay + 10 * 60 * kMin,
                   .ended_at = kT0 + 2 * kDay + 12 * 60 * kMin,
                   .deleted_at = 5});
  add_entry(conn, {.id = "split",
                   .started_at = kT0 + 4 * kDay,
                   .ended_at = kT0 + 4 * kDay + 10 * kMin,
                   .status = "approved"});
  add_segment(conn,
              {.started_at = kT0 + 4 * kDay, .ended_at = kT0 + 4 * kDay + 10 * kMin, .entry_id = "split"});
  add_segment(conn, {.started_at = kT0 + 6 * kDay + 3 * 60 * kMin,
                     .ended_at = kT0 + 6 * kDay + 3 * 60 * kMin + 30 * kMin,
                     .entry_id = "split"});
  add_segment(conn, {.started_at = kT0 + 7 * kDay - 20 * kMin, .ended_at = kT0 + 7 * kDay + 20 * kMin});
  add_segment(conn, {.started_at = kNow - 3 * kMin});
}

// The entries and which segments each holds, with the generated ids replaced
// by the entries' order, so two builds compare.
struct Built {
  std::vector<std::string> entries;
  std::vector<std::string> segments;
  std::int64_t jobs = 0;
  bool operator==(const Built&) const = default;
};

Built read_built(db::Connection& conn) {
  Built out;
  std::map<std::string, std::string> names;
  {
    auto st = conn.query(
        "SELECT id, started_at, ended_at, description, status, deleted_at IS NOT NULL FROM time_entries "
        "ORDER BY started_at, id");
    while (st->step().value()) {
      const auto id = st->get<std::string>(0);
      names[id] = id == "approved" || id == "gone" || id == "split" ? id : "e" + std::to_string(names.size());
      out.entries.push_back(names[id] + " " + std::to_string(st->get<std::int64_t>(1) - kT0) + ".." +
                            std::to_string(st->get<std::int64_t>(2) - kT0) + " " + st->get<std::string>(3) +
                            " " + st->get<std::string>(4) + (st->get<std::int64_t>(5) ? " deleted" : ""));
    }
  }
  auto st = conn.query("SELECT id, entry_id FROM segments ORDER BY id");
  while (st->step().value()) {
    const auto entry = st->get<std::optional<std::string>>(1);
    out.segments.push_back(std::to_string(st->get<std::int64_t>(0)) + " " + (entry ? names[*entry] : "-"));
  }
  out.jobs = conn.query_value<std::int64_t>("SELECT COUNT(*) FROM classify_jobs").value();
  return out;
}

class RebuildEntriesTest : public testing_support::AppStateTest {};

TEST_F(RebuildEntriesTest, ALongRangeCommitsInWindowsAndBuildsWhatOneBuildWould) {
  // The same history, built in one transaction on a database of its own.
  testing_support::TestDb whole;
  seed(whole.conn());
  std::optional<activity::OpenSegment> none;
  ASSERT_TRUE(activity::build_entries(whole.conn(), none, kT0, kNow, kNow));
  const Built expected = read_built(whole.conn());
  ASSERT_GT(expected.entries.size(), 50u);

  int commits = 0;
  on_store([&](db::Connection& conn) {
    seed(conn);
    sqlite3_commit_hook(
        conn.handle(),
        [](void* n) {
          ++*static_cast<int*>(n);
          return 0;
        },
        &commits);
  });
  auto listed = services::rebuild_entries(*state, kT0, kNow, kNow);
  on_store([](db::Connection& conn) { sqlite3_commit_hook(conn.handle(), nullptr, nullptr); });
  ASSERT_TRUE(listed);
  // About 500 segments, windows of at least kBuildBatchSegments.
  EXPECT_GE(commits, 2);

  on_store([&](db::Connection& conn) { EXPECT_EQ(read_built(conn), expected); });
  EXPECT_EQ(listed->size(), expected.entries.size() - 1);  // all but the deleted one
}

TEST(EntryBuildCuts, WindowsAsSmallAsTheyGetBuildWhatOneBuildWould) {
  testing_support::TestDb whole;
  seed(whole.conn());
  std::optional<activity::OpenSegment> none;
  ASSERT_TRUE(activity::build_entries(whole.conn(), none, kT0, kNow, kNow));

  testing_support::TestDb cut;
  seed(cut.conn());
  auto cuts = activity::entry_build_cuts(cut.conn(), kT0, kNow, kNow, 1);
  ASSERT_TRUE(cuts) << cuts.error();
  ASSERT_GT(cuts->size(), 50u);
  std::int64_t since = kT0;
  for (std::size_t i = 0; i <= cuts->size(); ++i) {
    const bool last = i == cuts->size();
    const activity::BuildBatch batch{.since = since,
                                     .until = last ? kNow : (*cuts)[i] - 1,
                                     .first = i == 0,
                                     .last = last,
                                     .window_since = kT0};
    ASSERT_TRUE(activity::build_entries_batch(cut.conn(), none, batch, kNow));
    if (!last) since = (*cuts)[i];
  }
  EXPECT_EQ(read_built(cut.conn()), read_built(whole.conn()));
}

TEST(EntryBuildCuts, NoCutInsideWhatOneGroupOrEntryHolds) {
  testing_support::TestDb db;
  // Runs apart by four and ten minutes, an entry over a run, and an entry
  // cut back to its first segment whose second lies past a long gap.
  add_segment(db.conn(), {.started_at = kT0, .ended_at = kT0 + 10 * kMin});
  add_segment(db.conn(), {.started_at = kT0 + 14 * kMin, .ended_at = kT0 + 20 * kMin});  // gap of 4: no cut
  add_segment(db.conn(), {.started_at = kT0 + 30 * kMin, .ended_at = kT0 + 40 * kMin});  // gap of 10: cut
  add_entry(db.conn(), {.id = "over", .started_at = kT0 + 45 * kMin, .ended_at = kT0 + 80 * kMin});
  add_segment(db.conn(), {.started_at = kT0 + 60 * kMin, .ended_at = kT0 + 70 * kMin});    // inside "over"
  add_segment(db.conn(), {.started_at = kT0 + 100 * kMin, .ended_at = kT0 + 110 * kMin});  // cut
  add_entry(db.conn(),
            {.id = "x", .started_at = kT0 + 120 * kMin, .ended_at = kT0 + 125 * kMin, .status = "approved"});
  add_segment(db.conn(), {.started_at = kT0 + 120 * kMin, .ended_at = kT0 + 125 * kMin, .entry_id = "x"});
  add_segment(db.conn(), {.started_at = kT0 + 200 * kMin, .ended_at = kT0 + 205 * kMin, .entry_id = "x"});
  add_segment(db.conn(), {.started_at = kT0 + 300 * kMin});  // cut, unless after now

  auto cuts = activity::entry_build_cuts(db.conn(), kT0, kT0 + kDay, kT0 + kDay, 1);
  ASSERT_TRUE(cuts) << cuts.error();
  EXPECT_EQ(*cuts, (std::vector<std::int64_t>{kT0 + 30 * kMin, kT0 + 100 * kMin, kT0 + 120 * kMin,
                                              kT0 + 300 * kMin}));

  cuts = activity::entry_build_cuts(db.conn(), kT0, kT0 + kDay, kT0 + 250 * kMin, 1);
  EXPECT_EQ(*cuts, (std::vector<std::int64_t>{kT0 + 30 * kMin, kT0 + 100 * kMin, kT0 + 120 * kMin}));
  // Each window holds at least the segments asked for.
  cuts = activity::entry_build_cuts(db.conn(), kT0, kT0 + kDay, kT0 + kDay, 3);
  EXPECT_EQ(*cuts, (std::vector<std::int64_t>{kT0 + 100 * kMin, kT0 + 300 * kMin}));
}

}  // namespace
