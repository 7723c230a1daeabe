/*
 * Runs splits and merges against a real database and checks the rows, the store's open segment and
 * the record pushed for undo. Each test writes its entries through the fixture, passes an explicit
 * `now` so that results do not depend on the clock, and reads the tables back. The refusal tests
 * go through a table of cases and then check that the number of entries and the undo list are
 * untouched. Undo and redo themselves are not run here.
 */
#include "activity/history/split_merge.h"

#include <gtest/gtest.h>

#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"

namespace {

using namespace history_test;
namespace h = activity::history;

class Split : public HistoryTest {
 protected:
  // An empty answer means the column is NULL, so the segment belongs to no entry.
  std::optional<std::string> segment_entry(std::int64_t id) {
    return *conn().query_value<std::optional<std::string>>("SELECT entry_id FROM segments WHERE id = ?1", id);
  }
  // An empty answer means that the segment is still open.
  std::optional<std::int64_t> segment_end(std::int64_t id) {
    return *conn().query_value<std::optional<std::int64_t>>("SELECT ended_at FROM segments WHERE id = ?1",
                                                            id);
  }
};

// The three segments cover the three outcomes of a split at 30: 0 to 20 stays, 20 to 40 is cut,
// and 40 to 60 moves whole.
TEST_F(Split, CutsTheEntryAndTheSegmentThatSpansTheMoment) {
  entry("e", 0, 60, "pending", "cat", "proj");
  const auto early = segment(0, 20, "e");
  const auto across = segment(20, 40, "e");
  const auto late = segment(40, 60, "e");
  testing_support::add_suggestion(conn(), "s1", "e", "category", 0.7, 1, "auto", "cat");
  testing_support::add_event(conn(), "ev1", "e", "edited", std::nullopt, 1);

  // now lies well past the entry's end at 60. As the entry is not building, the second part must
  // still end at 60 and not at 100.
  auto pair = h::split_entry(store(), "e", at_min(30), at_min(100));
  ASSERT_TRUE(pair) << pair.error();
  const auto& [first, second] = *pair;
  EXPECT_EQ(first.id, "e");
  EXPECT_EQ(first.started_at, at_min(0));
  EXPECT_EQ(first.ended_at, at_min(30));
  EXPECT_EQ(second.started_at, at_min(30));
  EXPECT_EQ(second.ended_at, at_min(60));
  EXPECT_EQ(second.category_id, "cat");
  EXPECT_EQ(second.project_id, "proj");
  EXPECT_EQ(word(second.status), "pending");
  EXPECT_EQ(second.created_at, at_min(100));

  EXPECT_EQ(segment_entry(early), "e");
  EXPECT_EQ(segment_entry(across), "e");
  EXPECT_EQ(segment_end(across), at_min(30));
  EXPECT_EQ(segment_entry(late), second.id);
  // The cut-off remainder is a new row whose id the test does not know, so it is found by its
  // span, 30 to 40, and its owner.
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE started_at = " + std::to_string(at_min(30)) +
                  " AND ended_at = " + std::to_string(at_min(40)) + " AND entry_id = '" + second.id + "'"),
            1);
  // The suggestions are copied with ids of their own; events are not.
  EXPECT_EQ(count("SELECT COUNT(*) FROM suggestions WHERE entry_id = '" + second.id + "' AND id != 's1'"), 1);
  EXPECT_EQ(events(second.id, "edited"), 0);
  EXPECT_EQ(events("e", "split"), 1);
  EXPECT_EQ(events(second.id, "split"), 1);
  ASSERT_EQ(store().history.undo.size(), 1u);
  const auto& rec = std::get<h::SplitRecord>(store().history.undo.back().payload);
  EXPECT_EQ(rec.new_id, second.id);
  EXPECT_EQ(rec.at, at_min(30));
  // Absent until an undo removes the new entry and keeps its rows here.
  EXPECT_FALSE(rec.new_entry_rows);
}

// The split points for the approved, invoiced and deleted entries lie inside their spans, so only
// the state of the entry can be the reason for the refusal.
TEST_F(Split, Refusals) {
  entry("e", 0, 60);
  entry("ok", 100, 160, "approved");
  entry("inv", 200, 260);
  exec("UPDATE time_entries SET invoice_id = 'i' WHERE id = 'inv'");
  entry("del", 300, 360);
  exec("UPDATE time_entries SET deleted_at = 1 WHERE id = 'del'");
  struct Case {
    const char* id;
    std::int64_t at_minute;
    std::string error;
  };
  // For the entry from 0 to 60, both borders and a point beyond the end are refused, since now
  // does not extend an entry that is not building.
  const Case cases[] = {
      {"e", 0, h::kSplitOutsideText},      {"e", 60, h::kSplitOutsideText},
      {"e", 61, h::kSplitOutsideText},     {"ok", 130, h::kLockedText},
      {"inv", 230, h::kInvoicedSplitText}, {"del", 330, h::kEntryDeletedText},
      {"nope", 10, h::kEntryGoneText},
  };
  for (const auto& c : cases) {
    auto r = h::split_entry(store(), c.id, at_min(c.at_minute), at_min(1000));
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.error) << c.id;
  }
  // The four entries written above, with no second part added.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), 4);
  EXPECT_TRUE(store().history.undo.empty());
  // Autocommit is back on, so no refusal left a savepoint open.
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(Split, ABuildingEntryLeavesItsGrowingEndAndOpenSegmentToTheNewEntry) {
  entry("b", 0, 10, "building");
  // Opened through the store and not by inserting a row, so that store().current() is set and the
  // split has a live segment to hand over.
  ASSERT_TRUE(store().open_segment("Editor", "main.cpp", "activity", std::nullopt, at_min(0), std::nullopt,
                                   std::nullopt, std::nullopt));
  const auto open_id = store().current()->id;
  exec("UPDATE segments SET entry_id = 'b'");
  // After its recorded end, before now.
  auto pair = h::split_entry(store(), "b", at_min(15), at_min(20));
  ASSERT_TRUE(pair) << pair.error();
  EXPECT_EQ(word(pair->first.status), "pending");
  EXPECT_EQ(pair->first.ended_at, at_min(15));
  EXPECT_EQ(word(pair->second.status), "building");
  EXPECT_EQ(pair->second.ended_at, at_min(20));
  ASSERT_TRUE(store().current());
  // The segment that was open keeps its id and is closed at 15; the remainder is a new row, and
  // the store must now point at that one.
  EXPECT_NE(store().current()->id, open_id);
  EXPECT_EQ(store().current()->started_at, at_min(15));
  EXPECT_EQ(segment_entry(store().current()->id), pair->second.id);
  EXPECT_EQ(segment_end(store().current()->id), std::nullopt);
  EXPECT_EQ(segment_end(open_id), at_min(15));
}

// Covers both places that hold the open segment: its row in the database and the copy the store
// keeps in memory.
TEST_F(Split, AFailureAfterCuttingTheOpenSegmentPutsItBack) {
  entry("b", 0, 10, "building");
  ASSERT_TRUE(store().open_segment("Editor", "main.cpp", "activity", std::nullopt, at_min(0), std::nullopt,
                                   std::nullopt, std::nullopt));
  exec("UPDATE segments SET entry_id = 'b'");
  const auto before = store().current();
  // split_apply cuts segments before it inserts the new entry, so a failing insert stops the split
  // just after the cut. The text given to RAISE comes back as the error.
  exec("CREATE TRIGGER no_new_entries BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'full'); END");
  auto r = h::split_entry(store(), "b", at_min(5), at_min(20));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "full");
  // Compares the whole segment with the copy taken before the split, not just its id.
  EXPECT_EQ(store().current(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments"), 1);
  EXPECT_EQ(segment_end(before->id), std::nullopt);
  EXPECT_TRUE(conn().autocommit());
}

class Merge : public HistoryTest {};

TEST_F(Merge, TouchingEntriesBecomeThePrimary) {
  // Runs the same pair in both roles. The span is 0 to 120 either way, while the id and category
  // follow the primary.
  for (bool a_is_primary : {true, false}) {
    SCOPED_TRACE(a_is_primary);
    // The undo history is not cleared between the two passes, which is why the record is read from
    // the back of the list.
    exec("DELETE FROM time_entries; DELETE FROM segments; DELETE FROM entry_events;");
    entry("a", 0, 60, "pending", "cat-a");
    entry("b", 60, 120, "pending", "cat-b");
    segment(0, 60, "a");
    segment(60, 120, "b");
    testing_support::add_event(conn(), "eb", "b", "edited", std::nullopt, 1);
    testing_support::add_suggestion(conn(), "sb", "b", "category", 0.5, 1);
    const std::string primary = a_is_primary ? "a" : "b";
    const std::string secondary = a_is_primary ? "b" : "a";
    auto merged = h::merge_entries(store(), primary, secondary, at_min(500));
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(merged->id, primary);
    EXPECT_EQ(merged->started_at, at_min(0));
    EXPECT_EQ(merged->ended_at, at_min(120));
    EXPECT_EQ(merged->category_id, "cat-" + primary);
    EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE entry_id = '" + primary + "'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), 1);
    // The secondary's own events go with it; in the first pass that includes the "edited" event
    // written for b.
    EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events WHERE entry_id = '" + secondary + "'"), 0);
    EXPECT_EQ(events(primary, "merged"), 1);
    const auto& rec = std::get<h::MergeRecord>(store().history.undo.back().payload);
    // b comes after a, so this is true just when a is the primary; the border is 60 in both
    // passes.
    EXPECT_EQ(rec.secondary_after, a_is_primary);
    EXPECT_EQ(rec.border, at_min(60));
    ASSERT_TRUE(rec.secondary_rows);
    // The entry's own row comes first among the rows kept for undo.
    EXPECT_EQ((*rec.secondary_rows)[0].table, "time_entries");
  }
}

TEST_F(Merge, StatusOfTheMergedEntry) {
  struct Case {
    std::string primary_status, primary_source, secondary_status, secondary_source, expected;
  };
  // The first two cases show that either side may be the building one. The third has a manual
  // secondary, so the result stops building; the fourth has no building entry and keeps the
  // primary's status.
  const Case cases[] = {
      {"building", "auto", "pending", "auto", "building"},
      {"pending", "auto", "building", "auto", "building"},
      {"building", "auto", "pending", "manual", "pending"},
      {"processing", "auto", "pending", "auto", "processing"},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM time_entries;");
    entry("p", 0, 10, c.primary_status, std::nullopt, std::nullopt, c.primary_source);
    entry("s", 10, 20, c.secondary_status, std::nullopt, std::nullopt, c.secondary_source);
    auto merged = h::merge_entries(store(), "p", "s", at_min(30));
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(word(merged->status), c.expected) << c.primary_status << "+" << c.secondary_status;
    const bool building = c.primary_status == "building" || c.secondary_status == "building";
    // With a building entry on either side the end is stretched to now, 30, even in the manual
    // case where the result is pending. Otherwise it is the later recorded end, 20.
    EXPECT_EQ(merged->ended_at, building ? at_min(30) : at_min(20));
  }
}

TEST_F(Merge, Refusals) {
  exec("DELETE FROM time_entries;");
  entry("a", 0, 60);
  entry("gap", 0, 0);  // replaced below: ends one millisecond before b starts
  // Ends at minute 180 less one millisecond while b starts at 180, the smallest gap that must be
  // refused.
  exec("UPDATE time_entries SET started_at = " + std::to_string(at_min(120)) +
       ", ended_at = " + std::to_string(at_min(180) - 1) + " WHERE id = 'gap'");
  entry("b", 180, 240);
  entry("ok", 60, 90, "approved");
  entry("inv", 240, 300);
  exec("UPDATE time_entries SET invoice_id = 'i' WHERE id = 'inv'");
  entry("del", 300, 360);
  exec("UPDATE time_entries SET deleted_at = 1 WHERE id = 'del'");
  struct Case {
    const char* primary;
    const char* secondary;
    std::string error;
  };
  // The pairs also fix the order of the checks: "inv" with "del" reports the missing secondary
  // before the invoice. "b" meets "inv" at 240 and "a" meets "ok" at 60, so the border is not what
  // refuses them. An unknown secondary fails in merge_entries' own read and gives the database's
  // no-rows error.
  const Case cases[] = {
      {"gap", "b", h::kMergeBorderText},
      {"a", "a", h::kMergeSelfText},
      {"nope", "a", h::kPrimaryMissingText},
      {"del", "a", h::kPrimaryMissingText},
      {"a", "nope", db::kNoRows},
      {"inv", "del", h::kSecondaryMissingText},
      {"b", "inv", h::kInvoicedMergeText},
      {"a", "ok", h::kLockedText},
  };
  for (const auto& c : cases) {
    auto r = h::merge_entries(store(), c.primary, c.secondary, at_min(1000));
    ASSERT_FALSE(r) << c.primary << "+" << c.secondary;
    EXPECT_EQ(r.error(), c.error) << c.primary << "+" << c.secondary;
  }
  // The six entries written above are still there, including the secondaries of the refused pairs.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), 6);
  EXPECT_TRUE(store().history.undo.empty());
}

}  // namespace
