#include "ai/entries_with_ai.h"

#include <gtest/gtest.h>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace store = ai::store;
using testing_support::add_entry;
using testing_support::add_segment;

constexpr std::int64_t kMin = 60'000;
constexpr std::int64_t kT0 = 1'700'000'000'000;

class EntriesWithAi : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = db_.conn();
    // plain: nothing known. failed: a failed job and a rejected category.
    add_entry(c, {.id = "plain", .started_at = kT0, .ended_at = kT0 + 20 * kMin});
    add_entry(c, {.id = "failed", .started_at = kT0 + 30 * kMin, .ended_at = kT0 + 50 * kMin});
    testing_support::add_job(c, "j1", "failed", "classify", "failed", 1);
    testing_support::add_suggestion(c, "s1", "failed", "category", 0.9, 5, "rejected");
    testing_support::add_suggestion(c, "s2", "failed", "project", 0.4, 5);
    testing_support::add_suggestion(c, "s3", "failed", "project", 0.6, 6);
    // mixed: ten minutes on a site, ten in an editor, and a break.
    add_entry(c, {.id = "mixed", .started_at = kT0 + 60 * kMin, .ended_at = kT0 + 90 * kMin});
    add_segment(c, {.app = "Browser",
                    .started_at = kT0 + 60 * kMin,
                    .ended_at = kT0 + 70 * kMin,
                    .entry_id = "mixed",
                    .domain = "example.com"});
    add_segment(
        c,
        {.app = "Editor", .started_at = kT0 + 70 * kMin, .ended_at = kT0 + 80 * kMin, .entry_id = "mixed"});
    add_segment(c, {.app = "Idle",
                    .kind = "break",
                    .started_at = kT0 + 80 * kMin,
                    .ended_at = kT0 + 90 * kMin,
                    .entry_id = "mixed"});
    // breaks: made only of a break segment.
    add_entry(c, {.id = "breaks", .started_at = kT0 + 100 * kMin, .ended_at = kT0 + 110 * kMin});
    add_segment(c, {.app = "Idle",
                    .kind = "break",
                    .started_at = kT0 + 100 * kMin,
                    .ended_at = kT0 + 110 * kMin,
                    .entry_id = "breaks"});
    // open: an open segment counts up to the entry's end, not past it; a
    // segment reaching before the entry counts only inside it.
    add_entry(c, {.id = "open", .started_at = kT0 + 120 * kMin, .ended_at = kT0 + 130 * kMin});
    add_segment(
        c, {.app = "Mail", .started_at = kT0 + 110 * kMin, .ended_at = kT0 + 124 * kMin, .entry_id = "open"});
    add_segment(c, {.app = "Terminal", .started_at = kT0 + 125 * kMin, .entry_id = "open"});
    add_entry(c, {.id = "deleted", .started_at = kT0, .ended_at = kT0 + kMin, .deleted_at = 1});
  }
  testing_support::TestDb db_;
};

TEST_F(EntriesWithAi, AnnotationsOfARange) {
  auto list = store::list_entries_with_ai(db_.conn(), kT0, kT0 + 200 * kMin);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 5u);
  const auto& plain = (*list)[0];
  EXPECT_EQ(plain.id, "plain");
  EXPECT_FALSE(plain.ai);
  EXPECT_FALSE(plain.dominant_app);

  const auto& failed = (*list)[1];
  ASSERT_TRUE(failed.ai);
  EXPECT_EQ(*failed.ai, (store::EntryAiState{"failed", std::nullopt, 0.6}));

  // Equal time: whichever grouped row is read first; a site counts by its domain.
  EXPECT_TRUE((*list)[2].dominant_app == "Editor" || (*list)[2].dominant_app == "example.com");
  EXPECT_FALSE((*list)[3].dominant_app);
  EXPECT_EQ((*list)[4].dominant_app, "Terminal");  // 5 minutes inside against 4

  // The range maps hold the same annotations, and only where something is known.
  auto states = store::load_entry_ai_states(db_.conn(), kT0, kT0 + 200 * kMin).value();
  EXPECT_EQ(states.size(), 1u);
  EXPECT_EQ(states.at("failed"), *failed.ai);
  auto apps = store::load_dominant_apps(db_.conn(), kT0, kT0 + 200 * kMin).value();
  EXPECT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps.at("open"), "Terminal");

  // Overlap reaches both ends: an entry ending exactly at the start counts.
  auto edge = store::list_entries_with_ai(db_.conn(), kT0 + 20 * kMin, kT0 + 20 * kMin).value();
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].id, "plain");
}

// Ranges near the first entries are found from the first start, ranges near
// the last from their own start: the lists must not tell the two apart.
TEST_F(EntriesWithAi, ARangeListsTheSameEntriesFromEitherEnd) {
  auto& c = db_.conn();
  // A long entry that starts before everything else and overlaps it all, and
  // equal starts written in the reverse of their ids.
  add_entry(c, {.id = "long", .started_at = kT0 - 600 * kMin, .ended_at = kT0 + 400 * kMin});
  add_entry(c, {.id = "tie-2", .started_at = kT0 + 300 * kMin, .ended_at = kT0 + 310 * kMin});
  add_entry(c, {.id = "tie-1", .started_at = kT0 + 300 * kMin, .ended_at = kT0 + 305 * kMin});
  add_entry(c, {.id = "late", .started_at = kT0 + 390 * kMin, .ended_at = kT0 + 395 * kMin});
  const std::pair<std::int64_t, std::int64_t> ranges[] = {
      {kT0 - 700 * kMin, kT0 - 599 * kMin},  // the first minutes of the history
      {kT0, kT0 + 20 * kMin},
      {kT0 + 20 * kMin, kT0 + 20 * kMin},
      {kT0 + 290 * kMin, kT0 + 300 * kMin},  // near the end: ties and the long entry
      {kT0 + 306 * kMin, kT0 + 1000 * kMin},
      {kT0 + 500 * kMin, kT0 + 600 * kMin},  // after everything
      {kT0 - 2000 * kMin, kT0 + 2000 * kMin},
  };
  for (const auto& [start, end] : ranges) {
    SCOPED_TRACE(testing::Message() << (start - kT0) / kMin << ".." << (end - kT0) / kMin);
    std::vector<std::string> expected;
    auto st = c.query(
        "SELECT id FROM time_entries NOT INDEXED WHERE deleted_at IS NULL AND ended_at >= ?1 AND started_at "
        "<= "
        "?2 ORDER BY started_at, rowid",
        start, end);
    ASSERT_TRUE(st) << st.error();
    while (*st->step()) expected.push_back(st->get_text(0));
    auto list = store::list_entries_with_ai(c, start, end);
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> ids;
    for (const auto& e : *list) ids.push_back(e.id);
    EXPECT_EQ(ids, expected);
  }
}

TEST_F(EntriesWithAi, FilteredListOrderAndLimit) {
  auto& c = db_.conn();
  add_entry(c, {.id = "tie-b", .started_at = kT0 + 150 * kMin, .ended_at = kT0 + 151 * kMin});
  add_entry(c, {.id = "tie-a", .started_at = kT0 + 150 * kMin, .ended_at = kT0 + 151 * kMin});
  activity::EntryFilter f{.start_ms = kT0, .end_ms = kT0 + 200 * kMin};
  auto list = store::query_entries_with_ai(c, f, 3);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].id, "tie-a");
  EXPECT_EQ((*list)[1].id, "tie-b");
  EXPECT_EQ((*list)[2].id, "open");
  EXPECT_EQ((*list)[2].dominant_app, "Terminal");
  EXPECT_EQ(store::query_entries_with_ai(c, f, 0)->size(), 1u);

  f.status = "nope";
  EXPECT_EQ(store::query_entries_with_ai(c, f, 10).error(), "unknown status filter nope");

  ASSERT_TRUE(c.exec("BEGIN"));
  for (int i = 0; i < 5100; ++i)
    add_entry(c, {.id = "bulk" + std::to_string(i),
                  .started_at = kT0 + 300 * kMin + i,
                  .ended_at = kT0 + 301 * kMin + i});
  ASSERT_TRUE(c.exec("COMMIT"));
  f = {.start_ms = kT0, .end_ms = kT0 + 1000 * kMin};
  EXPECT_EQ(store::query_entries_with_ai(c, f, 100'000)->size(), 5000u);
}

}  // namespace
