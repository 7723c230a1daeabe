/*
 * Runs load_entry_detail against a test database and checks which segments an entry gathers, how
 * their time is split by application and title, and which history and classification rows come
 * with it. The fixture writes one sixty-minute entry, "e", before each test; a test then adds rows
 * around it and calls load(). Times are minutes added to a fixed start, so the expected durations
 * can be worked out by hand.
 */
#include "activity/entry_detail.h"

#include <gtest/gtest.h>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using testing_support::add_entry;
using testing_support::add_segment;

constexpr std::int64_t kMin = 60'000;
constexpr std::int64_t k10 = 1'700'000'000'000;  // "10:00"

class EntryDetailTest : public ::testing::Test {
 protected:
  void SetUp() override { add_entry(conn(), {.id = "e", .started_at = k10, .ended_at = k10 + 60 * kMin}); }
  db::Connection& conn() { return db_.conn(); }
  activity::EntryDetail load() {
    auto d = activity::load_entry_detail(conn(), "e");
    // A failed load is recorded here but does not stop the test, which goes on with the empty
    // detail returned below.
    EXPECT_TRUE(d) << d.error();
    return d.value_or(activity::EntryDetail{});
  }
  testing_support::TestDb db_;
};

TEST_F(EntryDetailTest, EmptyEntryAndMissingOne) {
  auto d = load();
  EXPECT_EQ(d.entry.id, "e");
  EXPECT_TRUE(d.segments.empty());
  EXPECT_TRUE(d.apps.empty());
  EXPECT_TRUE(d.titles.empty());
  EXPECT_TRUE(d.events.empty());
  EXPECT_TRUE(d.suggestions.empty());
  EXPECT_FALSE(d.rule_suggestion);
  EXPECT_FALSE(d.job);
  EXPECT_EQ(activity::load_entry_detail(conn(), "missing").error(), "Query returned no rows");
}

TEST_F(EntryDetailTest, WhichSegmentsAreListedAndCounted) {
  auto& c = conn();
  auto own = add_segment(
      c,
      {.app = "Editor", .title = "a.cpp", .started_at = k10, .ended_at = k10 + 10 * kMin, .entry_id = "e"});
  auto loose = add_segment(
      c, {.app = "Browser", .title = "docs", .started_at = k10 + 10 * kMin, .ended_at = k10 + 20 * kMin});
  // Starts inside the entry but ends at minute 65, past the entry's end at 60, so it does not lie
  // wholly inside and is left out.
  add_segment(
      c, {.app = "Browser", .title = "late", .started_at = k10 + 50 * kMin, .ended_at = k10 + 65 * kMin});
  // Inside the span but both unassigned and a break, so it is neither listed nor counted.
  add_segment(c,
              {.app = "Idle", .kind = "break", .started_at = k10 + 20 * kMin, .ended_at = k10 + 25 * kMin});
  // A break that belongs to the entry is listed among the segments, yet its five minutes stay out
  // of the application and title totals.
  auto own_break = add_segment(c, {.app = "Idle",
                                   .kind = "break",
                                   .started_at = k10 + 25 * kMin,
                                   .ended_at = k10 + 30 * kMin,
                                   .entry_id = "e"});
  auto open =
      add_segment(c, {.app = "Editor", .title = "a.cpp", .started_at = k10 + 40 * kMin, .entry_id = "e"});
  // Another entry's segment inside the span stays out.
  add_segment(c,
              {.app = "Mail", .started_at = k10 + 30 * kMin, .ended_at = k10 + 35 * kMin, .entry_id = "x"});

  auto d = load();
  std::vector<std::int64_t> ids;
  for (const auto& s : d.segments) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{own, loose, own_break, open}));

  // Editor: 10 minutes closed plus the open segment up to the entry's end (20).
  ASSERT_EQ(d.apps.size(), 2u);
  EXPECT_EQ(d.apps[0].app, "Editor");
  EXPECT_EQ(d.apps[0].duration_ms, static_cast<std::uint64_t>(30 * kMin));
  EXPECT_EQ(d.apps[1].app, "Browser");
  EXPECT_EQ(d.apps[1].duration_ms, static_cast<std::uint64_t>(10 * kMin));
  EXPECT_DOUBLE_EQ(d.apps[0].percentage + d.apps[1].percentage, 100.0);
  // 30 of the 40 counted minutes. Were the entry's own break counted as well, the share would be
  // 30 of 45.
  EXPECT_DOUBLE_EQ(d.apps[0].percentage, 75.0);

  ASSERT_EQ(d.titles.size(), 2u);
  EXPECT_EQ(d.titles[0],
            (activity::TitleShare{"a.cpp", "Editor", k10, static_cast<std::uint64_t>(30 * kMin)}));
}

TEST_F(EntryDetailTest, TitlesPerAppAndOpenSegmentAfterTheEnd) {
  auto& c = conn();
  add_segment(c, {.app = "A",
                  .title = "same",
                  .started_at = k10 + 5 * kMin,
                  .ended_at = k10 + 6 * kMin,
                  .entry_id = "e"});
  add_segment(c, {.app = "B",
                  .title = "same",
                  .started_at = k10 + 6 * kMin,
                  .ended_at = k10 + 9 * kMin,
                  .entry_id = "e"});
  add_segment(c, {.app = "A",
                  .title = "same",
                  .started_at = k10 + 10 * kMin,
                  .ended_at = k10 + 12 * kMin,
                  .entry_id = "e"});
  // Open, and starting at minute 70, ten minutes after the entry ended. Its duration must come out
  // as 0, since a negative length would wrap to a huge value in the unsigned field; the title is
  // still listed.
  add_segment(c, {.app = "C", .title = "", .started_at = k10 + 70 * kMin, .entry_id = "e"});
  auto d = load();
  ASSERT_EQ(d.titles.size(), 3u);
  // The two segments of A, one and two minutes long, merge into one row of three minutes that
  // keeps the earlier start, minute 5. B showed the same title for as long but has a row of its
  // own, expected after A on this tie.
  EXPECT_EQ(d.titles[0],
            (activity::TitleShare{"same", "A", k10 + 5 * kMin, static_cast<std::uint64_t>(3 * kMin)}));
  EXPECT_EQ(d.titles[1],
            (activity::TitleShare{"same", "B", k10 + 6 * kMin, static_cast<std::uint64_t>(3 * kMin)}));
  EXPECT_EQ(d.titles[2], (activity::TitleShare{"", "C", k10 + 70 * kMin, 0}));
  double sum = 0;
  for (const auto& a : d.apps) sum += a.percentage;
  EXPECT_NEAR(sum, 100.0, 1e-9);
}

TEST_F(EntryDetailTest, HistorySuggestionsAndJob) {
  auto& c = conn();
  // Written newest first, so the expected order, v1 before v2, cannot come from the order of
  // insertion.
  testing_support::add_event(c, "v2", "e", "edited", "{\"description\":\"x\"}", 20);
  testing_support::add_event(c, "v1", "e", "created", std::nullopt, 10);
  testing_support::add_suggestion(c, "s1", "e", "project", 0.5, 5);
  testing_support::add_job(c, "j1", "e", "classify", "running", 5);
  // Marks the entry deleted; the detail must load all the same.
  ASSERT_TRUE(c.exec("UPDATE time_entries SET deleted_at = 99"));
  auto d = load();
  EXPECT_EQ(d.entry.deleted_at, 99);
  ASSERT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.events[0], (activity::EntryEvent{"v1", "e", "created", "user", std::nullopt, 10}));
  EXPECT_EQ(d.events[1].payload, "{\"description\":\"x\"}");
  ASSERT_EQ(d.suggestions.size(), 1u);
  EXPECT_EQ(d.suggestions[0].id, "s1");
  ASSERT_TRUE(d.job);
  EXPECT_EQ(word(d.job->state), "running");

  // A text that is not a number cannot be read as a confidence, so reading the suggestions fails,
  // and the whole load with it.
  ASSERT_TRUE(c.exec("UPDATE suggestions SET confidence = 'high'"));
  EXPECT_FALSE(activity::load_entry_detail(c, "e"));
}

}  // namespace
