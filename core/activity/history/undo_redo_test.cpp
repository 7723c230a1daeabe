/*
 * Drives undo and redo against a test store: the tests set up entries, run an edit, approval, add,
 * split or merge that leaves an item on store().history.undo, then step back and forth and compare
 * rows, event counts and list sizes. Raw SQL through exec() plays the part of changes the history
 * does not record. Order matters, since an undo takes the newest item and a redo the one undone
 * last. Refusals are checked by their text and by what stays unwritten.
 */
#include "activity/history/undo_redo.h"

#include <gtest/gtest.h>

#include "activity/history/approval.h"
#include "activity/history/entry_edits.h"
#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"
#include "activity/history/split_merge.h"

namespace {

using namespace history_test;
using activity::UpdateTimeEntry;
namespace h = activity::history;

class UndoRedo : public HistoryTest {
 protected:
  // Undo and redo default to minute 900, later than the 500 of edit(), so updated_at tells which
  // of them wrote a row last.
  db::Result<std::optional<std::string>> undo(std::int64_t now = at_min(900)) {
    return h::undo_or_redo(store(), true, now);
  }
  db::Result<std::optional<std::string>> redo(std::int64_t now = at_min(900)) {
    return h::undo_or_redo(store(), false, now);
  }
  // ASSERT_TRUE returns only from this helper, so after a failed edit the test body still runs on,
  // with the failure recorded.
  void edit(const std::string& id, UpdateTimeEntry p, std::int64_t now = at_min(500)) {
    auto r = h::edit_entries(store(), std::vector<std::string>{id}, p, now);
    ASSERT_TRUE(r) << r.error();
  }
  static UpdateTimeEntry describe(std::string text) {
    UpdateTimeEntry p;
    p.description = std::move(text);
    return p;
  }
  // Folds the three outcomes into one string: a failure with its text, an empty list as
  // "(nothing)", or the label. One EXPECT_EQ can then check any of them, and a failed call is not
  // dereferenced.
  std::string label_of(const db::Result<std::optional<std::string>>& r) {
    if (!r) return "error: " + r.error().text;
    return r->value_or("(nothing)");
  }
};

// The unchanged updated_at of 1 shows that stepping through empty lists writes nothing to the
// entry.
TEST_F(UndoRedo, EmptyListsAnswerNothing) {
  entry("a", 0, 10);
  EXPECT_EQ(label_of(undo()), "(nothing)");
  EXPECT_EQ(label_of(redo()), "(nothing)");
  EXPECT_EQ(row("a").updated_at, 1);
}

TEST_F(UndoRedo, EditThenApproveUndoneAndRedoneInOrder) {
  entry("a", 0, 10);
  testing_support::add_suggestion(conn(), "s", "a", "category", 0.5, 1);
  edit("a", describe("Design"));
  ASSERT_TRUE(h::approve_entries(store(), std::vector<std::string>{"a"}, "user", at_min(600)));
  // It proposed no category and the entry has none: accepted.
  EXPECT_EQ(*conn().query_value<std::string>("SELECT outcome FROM suggestions"), "accepted");

  EXPECT_EQ(label_of(undo()), "Accept");
  EXPECT_EQ(word(row("a").status), "pending");
  EXPECT_EQ(row("a").approved_by, std::nullopt);
  // The approval's columns go back to their old values, but updated_at does not: it takes the time
  // of the undo.
  EXPECT_EQ(row("a").updated_at, at_min(900));
  // Undoing the approval also clears the outcome it had set on the suggestion.
  EXPECT_EQ(*conn().query_value<std::optional<std::string>>("SELECT outcome FROM suggestions"), std::nullopt);
  EXPECT_EQ(label_of(undo()), "Edit");
  EXPECT_EQ(row("a").description, "Work");
  EXPECT_EQ(row("a").description_origin, "template");
  // Both undos run at the same minute, so where their events share a time the id decides the
  // order.
  EXPECT_EQ(*conn().query_value<std::string>("SELECT group_concat(payload, ' ') FROM (SELECT payload FROM "
                                             "entry_events WHERE kind = 'undone' ORDER BY at, id)"),
            R"({"action":"Accept"} {"action":"Edit"})");

  EXPECT_EQ(label_of(redo()), "Edit");
  EXPECT_EQ(label_of(redo()), "Accept");
  EXPECT_EQ(row("a").description, "Design");
  EXPECT_EQ(word(row("a").status), "approved");
  EXPECT_EQ(events("a", "redone"), 2);
  EXPECT_EQ(store().history.undo.size(), 2u);
  EXPECT_TRUE(store().history.redo.empty());
  // Autocommit is on again only when no savepoint or transaction is left open.
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(UndoRedo, ChangesBehindTheHistorysBackRefuseUntilSetBack) {
  entry("a", 0, 10, "pending", std::nullopt, "p1");
  UpdateTimeEntry p;
  p.project_id = "p2";
  edit("a", p);
  // The edit moved the project from p1 to p2; undo expects to find p2, so p3 refuses it.
  exec("UPDATE time_entries SET project_id = 'p3' WHERE id = 'a'");
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kConflictText);
  EXPECT_EQ(store().history.undo.size(), 1u);
  EXPECT_EQ(row("a").project_id, "p3");
  // Columns the edit did not write may change freely.
  exec("UPDATE time_entries SET project_id = 'p2', billable = 1 WHERE id = 'a'");
  EXPECT_EQ(label_of(undo()), "Edit");
  EXPECT_EQ(row("a").project_id, "p1");
  // The undo writes back the project alone, so the billable flag set in the meantime survives.
  EXPECT_TRUE(row("a").billable);

  // Approved since by something that records no item: locked.
  edit("a", p);
  // The project still holds the edit's p2, so the refusal below comes from the status alone.
  exec("UPDATE time_entries SET status = 'approved' WHERE id = 'a'");
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kLockedText);
  EXPECT_EQ(store().history.undo.size(), 1u);
  // Deleted or invoiced since: a conflict.
  exec("UPDATE time_entries SET status = 'pending', invoice_id = 'i' WHERE id = 'a'");
  // The status is pending again, which leaves the invoice as the only reason to refuse.
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kConflictText);
}

// A record of many entries is checked whole before anything is written: the
// first changed entry in id order refuses it, and nothing of the others is
// written back.
TEST_F(UndoRedo, ManyEntriesRefusedByTheFirstChangedOneWithNothingWritten) {
  const std::vector<std::string> ids{"e0", "e1", "e2", "e3"};
  for (int i = 0; i < 4; ++i) entry(ids[static_cast<std::size_t>(i)], i * 10, i * 10 + 10);
  ASSERT_TRUE(h::edit_entries(store(), ids, describe("Review"), at_min(500)));
  exec("UPDATE time_entries SET description = 'Mine' WHERE id = 'e3'");
  exec("UPDATE time_entries SET status = 'approved' WHERE id = 'e1'");
  // Both e1 and e3 are changed, with different refusals. The locked text shows that e1 was met
  // first; once e1 is set back, e3 gives the conflict text.
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kLockedText);
  exec("UPDATE time_entries SET status = 'pending' WHERE id = 'e1'");
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kConflictText);
  // e0, e1 and e2 would pass their checks, yet they keep 'Review' because e3 refuses the whole
  // record.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE description = 'Review'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events WHERE kind = 'undone'"), 0);
  EXPECT_EQ(store().history.undo.size(), 1u);

  exec("UPDATE time_entries SET description = 'Review' WHERE id = 'e3'");
  EXPECT_EQ(label_of(undo()), "Edit");
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE description = 'Work'"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events WHERE kind = 'undone'"), 4);
}

// Text that is not valid UTF-8 comes back byte for byte, next to values
// written back together.
TEST_F(UndoRedo, TextThatIsNotUtf8IsWrittenBackByteForByte) {
  entry("a", 0, 10);
  entry("b", 10, 20);
  entry("c", 20, 30, "approved");
  const std::vector<std::string> ids{"a", "b", "c"};
  // The byte E9 opens a multi-byte sequence in UTF-8, but a plain 'm' follows it, so the name is
  // not valid UTF-8.
  ASSERT_TRUE(h::approve_entries(store(), ids, std::string("R\xE9my"), at_min(100)));
  ASSERT_EQ(label_of(undo()), "Accept");
  // Entry c was approved beforehand, so the approval and its undo concern a and b only: two rows,
  // not three.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE status = 'pending' AND approved_by IS NULL"), 2);
  ASSERT_EQ(label_of(redo()), "Accept");
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM time_entries WHERE status = 'approved' AND hex(approved_by) = '52E96D79'"),
      2);
}

TEST_F(UndoRedo, OnlyTheNewestHundredOperationsCanBeUndone) {
  entry("a", 0, 10);
  // This makes 101 edits, v0 to v100. The oldest, from "Work" to v0, falls off the list, so a
  // hundred undos end at v0.
  for (int i = 0; i <= 100; ++i) edit("a", describe("v" + std::to_string(i)));
  int undone = 0;
  while (true) {
    auto r = undo();
    ASSERT_TRUE(r) << r.error();
    if (!*r) break;
    ++undone;
  }
  EXPECT_EQ(undone, 100);
  EXPECT_EQ(row("a").description, "v0");
  EXPECT_EQ(store().history.redo.size(), 100u);
  // A new operation empties the redo list.
  edit("a", describe("fresh"));
  EXPECT_TRUE(store().history.redo.empty());
}

TEST_F(UndoRedo, ABuildingEntrysGrowingDescriptionIsNotAConflict) {
  entry("b", 0, 10, "building");
  entry("p", 20, 30, "pending");
  // b is edited last, so its item is the first one undone.
  edit("p", describe("Mine"));
  edit("b", describe("Mine"));
  // With no WHERE clause this changes both entries, and it moves their ends by one minute, b's
  // from 10 to 11.
  exec("UPDATE time_entries SET description = 'Captured', ended_at = ended_at + 60000");
  EXPECT_EQ(label_of(undo()), "Edit");
  EXPECT_EQ(row("b").description, "Work");
  EXPECT_EQ(row("b").description_origin, "template");
  // Only the description and its origin go back; the end that grew stays.
  EXPECT_EQ(row("b").ended_at, at_min(11));
  // The same on an entry that is not building is a conflict.
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kConflictText);
  EXPECT_EQ(row("p").description, "Captured");
}

TEST_F(UndoRedo, AddIsUndoneOnlyForEntriesNotApproved) {
  activity::NewTimeEntry approved;
  approved.started_at = static_cast<std::uint64_t>(at_min(0));
  approved.ended_at = static_cast<std::uint64_t>(at_min(30));
  approved.description = "Call";
  // An entry added without the review flag counts as approved, so its undo is refused as locked.
  ASSERT_TRUE(h::create_manual_entry(store(), approved, at_min(100)));
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kLockedText);
  // The refused item is still on the list; dropping it leaves the next add as the only one.
  store().history.undo.clear();

  activity::NewTimeEntry review = approved;
  review.started_at = static_cast<std::uint64_t>(at_min(40));
  review.ended_at = static_cast<std::uint64_t>(at_min(50));
  review.review = true;
  auto created = h::create_manual_entry(store(), review, at_min(100));
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(label_of(undo()), "Add");
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE id = '" + created->id + "'"), 0);
  // Undoing an add removes the entry's "created" event along with its row, and the redo brings
  // both back under the same id.
  EXPECT_EQ(events(created->id, "created"), 0);
  EXPECT_EQ(label_of(redo()), "Add");
  EXPECT_EQ(row(created->id), *created);
  EXPECT_EQ(events(created->id, "created"), 1);

  // Redone over time that was approved meanwhile: refused.
  EXPECT_EQ(label_of(undo()), "Add");
  // Minutes 45 to 46 lie inside the 40 to 50 of the entry to be redone.
  entry("x", 45, 46, "approved");
  EXPECT_EQ(label_of(redo()), std::string("error: ") + h::kOverlapText);
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE id = '" + created->id + "'"), 0);
  EXPECT_EQ(store().history.redo.size(), 1u);
}

TEST_F(UndoRedo, AnUndoFailingHalfWayChangesNothing) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back("e" + std::to_string(i));
    entry(ids.back(), i * 10, i * 10 + 10);
  }
  ASSERT_TRUE(h::approve_entries(store(), ids, "user", at_min(100)));
  // The trigger aborts the write that sets e2 back to pending, so the undo fails after its checks
  // have passed.
  exec(
      "CREATE TRIGGER stuck BEFORE UPDATE OF status ON time_entries WHEN old.id = 'e2' AND new.status = "
      "'pending' "
      "BEGIN SELECT RAISE(ABORT, 'stuck'); END");
  EXPECT_EQ(label_of(undo()), "error: stuck");
  // All five are still approved: whatever was written before the abort has been rolled back, and
  // the item can be undone once the trigger is gone.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE status = 'approved'"), 5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events WHERE kind = 'undone'"), 0);
  exec("DROP TRIGGER stuck");
  EXPECT_EQ(label_of(undo()), "Accept");
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE status = 'pending'"), 5);
}

TEST_F(UndoRedo, SplitOfABuildingEntryUndoneAfterCaptureExtendedIt) {
  entry("b", 0, 10, "building");
  exec("UPDATE time_entries SET description_origin = 'template' WHERE id = 'b'");
  segment(0, 10, "b");
  segment(10, 20, "b");
  testing_support::add_suggestion(conn(), "s", "b", "category", 0.5, 1);
  // The cut at 15 falls inside the segment from 10 to 20 and makes two of it. With 0 to 10 and the
  // later 20 to 40, that gives the four counted below.
  auto pair = h::split_entry(store(), "b", at_min(15), at_min(20));
  ASSERT_TRUE(pair) << pair.error();
  const std::string new_id = pair->second.id;
  // Capture grows the new entry.
  segment(20, 40, new_id);
  exec("UPDATE time_entries SET ended_at = " + std::to_string(at_min(40)) + " WHERE id = '" + new_id + "'");

  EXPECT_EQ(label_of(undo()), "Split");
  auto e = row("b");
  EXPECT_EQ(word(e.status), "building");
  // The undo hands b the end that the new entry had grown to, not the end from before the split,
  // so captured time is kept.
  EXPECT_EQ(e.ended_at, at_min(40));
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE entry_id = 'b'"), 4);  // one stays cut in two
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE id = '" + new_id + "'"), 0);
  EXPECT_EQ(events("b", "undone"), 1);

  EXPECT_EQ(label_of(redo(at_min(41))), "Split");
  EXPECT_EQ(row(new_id).started_at, at_min(15));
  EXPECT_EQ(events(new_id, "split"), 2);  // the saved one and the redo's
  EXPECT_EQ(count("SELECT COUNT(*) FROM suggestions WHERE entry_id = '" + new_id + "'"), 1);
  // Once the redo has put the new entry's rows back in the tables, the record no longer holds
  // them.
  EXPECT_FALSE(std::get<h::SplitRecord>(store().history.undo.back().payload).new_entry_rows);
}

TEST_F(UndoRedo, MergeUndoneGivesLaterSegmentsBackToTheSecondary) {
  entry("a", 0, 60, "pending", "ca");
  entry("b", 60, 120, "pending", "cb");
  segment(0, 60, "a");
  segment(60, 120, "b");
  testing_support::add_event(conn(), "eb", "b", "edited", std::nullopt, 5);
  ASSERT_TRUE(h::merge_entries(store(), "a", "b", at_min(200)));
  segment(120, 130, "a");  // recorded into the merged entry afterwards

  EXPECT_EQ(label_of(undo()), "Merge");
  EXPECT_EQ(row("a").ended_at, at_min(60));
  EXPECT_EQ(row("b").category_id, "cb");
  // The segment from 120 to 130 starts where b ended, so it goes to b together with b's own.
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE entry_id = 'b'"), 2);
  EXPECT_EQ(events("b", "edited"), 1);
  EXPECT_EQ(events("a", "undone"), 1);

  EXPECT_EQ(label_of(redo()), "Merge");
  // The end comes from the entries, not the segments: b ended at 120, although a segment runs to
  // 130.
  EXPECT_EQ(row("a").ended_at, at_min(120));
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE entry_id = 'a'"), 3);
  const auto& rec = std::get<h::MergeRecord>(store().history.undo.back().payload);
  ASSERT_TRUE(rec.secondary_rows);
  // The redo renews what the next undo compares against: an end of 120. One millisecond more, as
  // set below, is enough to refuse it.
  EXPECT_EQ(std::get<std::int64_t>(rec.primary_after[h::col::kEndedAt]), at_min(120));

  // The merged span changed since: refused.
  exec("UPDATE time_entries SET ended_at = ended_at + 1 WHERE id = 'a'");
  EXPECT_EQ(label_of(undo()), std::string("error: ") + h::kConflictText);
}

}  // namespace
