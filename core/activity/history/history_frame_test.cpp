/*
 * Checks snapshots, outcome diffs, row restoring, template descriptions and failure handling
 * against the database of the HistoryTest fixture. Most cases insert rows through the fixture's
 * helpers, call one function and read the result back. Two of them run whole operations,
 * approve_entries and edit_entries, with triggers that make a chosen step fail. The two plain TEST
 * cases work on in-memory values and need no database.
 */
#include "activity/history/history_frame.h"

#include <gtest/gtest.h>

#include "activity/history/approval.h"
#include "activity/history/entry_edits.h"
#include "activity/history/history_test_support.h"
#include "activity/snapshots.h"
#include "testing/capture_state_access.h"

namespace {

using namespace history_test;
namespace h = activity::history;

class Frame : public HistoryTest {};

TEST_F(Frame, EntrySnapshotsIgnoreUpdatedAtAndKeepDeletedRows) {
  entry("a", 0, 10, "pending", "c");
  auto before = h::snapshot_entry_row(conn(), "a");
  ASSERT_TRUE(before && *before);
  ASSERT_EQ((*before)->size(), 14u);
  EXPECT_EQ((**before)[h::col::kCategoryId], activity::SqlValue(std::string("c")));
  exec("UPDATE time_entries SET updated_at = 99 WHERE id = 'a'");
  // updated_at is not one of the 14 columns, so the two snapshots must be equal.
  EXPECT_EQ(*h::snapshot_entry_row(conn(), "a"), *before);
  exec("UPDATE time_entries SET deleted_at = 5 WHERE id = 'a'");
  auto deleted = *h::snapshot_entry_row(conn(), "a");
  ASSERT_TRUE(deleted);
  // deleted_at is one of the columns, so marking the entry deleted keeps the row readable but
  // makes it differ.
  EXPECT_NE(*deleted, **before);
  EXPECT_EQ(*h::snapshot_entry_row(conn(), "missing"), std::nullopt);
}

TEST(ChangedOutcomes, OnlySuggestionsPresentBeforeWithAnotherOutcome) {
  const h::OutcomeMap before = {{"s1", std::nullopt}, {"s2", "auto"}, {"s3", "auto"}, {"s4", "x"}};
  // s0 is new and s2 is unchanged, so neither may be reported. s1 and s3 cover a change from and
  // to null, s4 a change between two texts.
  const h::OutcomeMap after = {
      {"s0", "new"}, {"s1", "accepted"}, {"s2", "auto"}, {"s3", std::nullopt}, {"s4", "y"}};
  EXPECT_EQ(h::changed_outcomes(before, after),
            (std::vector<h::OutcomeChange>{
                {"s1", std::nullopt, "accepted"}, {"s3", "auto", std::nullopt}, {"s4", "x", "y"}}));
}

TEST_F(Frame, SavedRowsGoBackExactlyWithEveryKindOfValue) {
  entry("a", 0, 10, "pending", "c");
  testing_support::add_suggestion(conn(), "s", "a", "category", 0.25, 3, "auto", "c");
  // An empty blob is the awkward value: it must come back as a blob and not as NULL, which the
  // typeof check below confirms.
  testing_support::add_embedding(conn(), "a", db::Blob{});
  testing_support::add_event(conn(), "ev", "a", "edited", std::nullopt, 4);
  testing_support::add_job(conn(), "j", "a", "embed", "queued", 5);
  const auto first = activity::snapshot_rows(conn(), "entry_embeddings", "entry_id", "a");
  auto removed = activity::delete_entry_cascade(conn(), "a");
  ASSERT_TRUE(removed) << removed.error();
  ASSERT_TRUE(h::restore_rows(conn(), *removed));
  for (const auto& group : *removed) {
    // time_entries is looked up by its own id, the other tables by the entry they belong to.
    auto again =
        activity::snapshot_rows(conn(), group.table, group.table == "time_entries" ? "id" : "entry_id", "a");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, group) << group.table;
  }
  EXPECT_EQ(*conn().query_value<std::string>("SELECT typeof(vec) FROM entry_embeddings"), "blob");
  EXPECT_EQ(*activity::snapshot_rows(conn(), "entry_embeddings", "entry_id", "a"), *first);

  // The second name would end the column list and start another statement if it were spliced in.
  // The identifier check turns it down before any SQL is built.
  const std::vector<std::string> cols = {"id", "entry_id); DROP TABLE segments; --"};
  const std::vector<activity::SqlValue> vals = {std::string("x"), std::string("y")};
  EXPECT_FALSE(h::insert_row(conn(), "suggestions", cols, vals));
  // The space makes this table name fail the same check.
  EXPECT_FALSE(h::insert_row(conn(), "suggestions s", std::vector<std::string>{"id"},
                             std::vector<activity::SqlValue>{std::string("x")}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments"), 0);  // the table is still there
}

TEST_F(Frame, TemplateDescriptionsFollowNonBreakSegmentsOnly) {
  struct Case {
    const char* status;
    const char* origin;
    bool breaks_only;
    const char* expected;
  };
  // Only the first case may be rewritten. The others keep "Work" because the entry has only
  // breaks, has a user's description or is still building.
  const Case cases[] = {
      {"pending", "template", false, "Editor: main.cpp"},
      {"pending", "template", true, "Work"},
      {"pending", "user", false, "Work"},
      {"building", "template", false, "Work"},
  };
  for (const auto& c : cases) {
    exec("DELETE FROM time_entries; DELETE FROM segments;");
    entry("a", 0, 10, c.status);
    ASSERT_TRUE(conn().execute("UPDATE time_entries SET description_origin = ?1", c.origin));
    // The break is present in every case, so the first one also shows that it stays out of the
    // description.
    segment(0, 5, "a", "Idle", "break", "No activity");
    if (!c.breaks_only) segment(5, 10, "a");
    ASSERT_TRUE(h::refresh_template_description(conn(), "a"));
    EXPECT_EQ(row("a").description, c.expected) << c.status << " " << c.origin << " " << c.breaks_only;
  }
  // An unknown entry is an error here, unlike in snapshot_entry_row, which answers nothing.
  EXPECT_EQ(h::refresh_template_description(conn(), "nope").error(), db::kNoRows);
}

TEST_F(Frame, AFailedEventInsertDoesNotFailTheOperation) {
  entry("a", 0, 10);
  // RAISE(ABORT) undoes only the failing insert and leaves the savepoint and transaction alive, so
  // the approval can still be committed and pushed.
  exec("CREATE TRIGGER no_events BEFORE INSERT ON entry_events BEGIN SELECT RAISE(ABORT, 'no'); END");
  ASSERT_TRUE(h::approve_entries(store(), std::vector<std::string>{"a"}, "user", at_min(20)));
  EXPECT_EQ(word(row("a").status), "approved");
  EXPECT_EQ(store().history.undo.size(), 1u);
}

TEST_F(Frame, AFailedCommitReportsTheFailureAndLeavesNothingBehind) {
  entry("a", 0, 10);
  // A deferred foreign key that the edit breaks: only the commit notices.
  exec(
      "CREATE TABLE parent (id TEXT PRIMARY KEY);"
      "CREATE TABLE child (p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
      "CREATE TRIGGER orphan AFTER UPDATE ON time_entries BEGIN INSERT INTO child VALUES ('none'); END;");
  activity::CaptureStateAccess::current(store()).emplace();
  // A recognizable capture state, so the last check can tell that the store still has it after the
  // failure.
  activity::CaptureStateAccess::current(store())->id = 42;
  activity::UpdateTimeEntry p;
  p.description = "x";
  auto r = h::edit_entries(store(), std::vector<std::string>{"a"}, p, at_min(20));
  ASSERT_FALSE(r);
  // SQLite's own message comes through release() unchanged.
  EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  EXPECT_EQ(row("a").description, "Work");
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events"), 0);
  EXPECT_TRUE(store().history.undo.empty());
  // SQLite leaves the transaction open when a COMMIT fails on a deferred foreign key, so this
  // shows that the frame ended it.
  EXPECT_TRUE(conn().autocommit());
  ASSERT_TRUE(store().current());
  EXPECT_EQ(store().current()->id, 42);
}

TEST(EntryHistoryList, PushKeepsTheNewestHundredAndEmptiesRedo) {
  activity::EntryHistory history;
  history.redo.push_back(activity::HistoryItem{h::EntriesRecord{"Edit", {}, {}}});
  // Pushes labels "0" to "100", one more than the limit, so only "0" drops out and "1" becomes the
  // oldest.
  for (int i = 0; i < 101; ++i)
    history.push(activity::HistoryItem{h::EntriesRecord{std::to_string(i), {}, {}}});
  EXPECT_TRUE(history.redo.empty());
  ASSERT_EQ(history.undo.size(), 100u);
  EXPECT_EQ(history.undo.front().label(), "1");
  EXPECT_EQ(history.undo.back().label(), "100");
  EXPECT_EQ(activity::HistoryItem{h::DeletionSnapshot{}}.label(), "Delete");
  EXPECT_EQ(activity::HistoryItem{h::MergeRecord{}}.label(), "Merge");
  EXPECT_EQ(activity::HistoryItem{h::SplitRecord{}}.label(), "Split");
}

}  // namespace
