/*
 * Exercises creating, patching and rejecting time entries against a real store and checks what
 * each operation leaves behind: returned rows, event rows, queued jobs, suggestion outcomes and
 * the undo stack. Tests seed entries through inherited helpers or raw SQL, run an operation, then
 * read the database back. Creates and edits go through two fixture wrappers that supply the store
 * and a default clock of minute 500, while rejects pass their own time. State builds up inside a
 * test, so later counts and undo sizes include the earlier steps.
 */
#include "activity/history/entry_edits.h"

#include <gtest/gtest.h>

#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"

namespace {

using namespace history_test;
using activity::NewTimeEntry;
using activity::UpdateTimeEntry;
namespace h = activity::history;

class EntryEdits : public HistoryTest {
 protected:
  // The default clock lies after the entries most tests seed, so their ends are in the past unless
  // a test picks a later end on purpose.
  db::Result<std::vector<activity::TimeEntry>> edit(std::vector<std::string> ids,
                                                    const UpdateTimeEntry& patch,
                                                    std::int64_t now = at_min(500)) {
    return h::edit_entries(store(), ids, patch, now);
  }
  db::Result<activity::TimeEntry> create(const NewTimeEntry& e, std::int64_t now = at_min(500)) {
    return h::create_manual_entry(store(), e, now);
  }
  // The payload's times are unsigned, hence the casts; a negative at_min result would wrap to a
  // huge number instead of meaning an early time.
  static NewTimeEntry manual(std::int64_t start_min, std::int64_t end_min, std::string description) {
    NewTimeEntry e;
    e.started_at = static_cast<std::uint64_t>(at_min(start_min));
    e.ended_at = static_cast<std::uint64_t>(at_min(end_min));
    e.description = std::move(description);
    return e;
  }
};

TEST_F(EntryEdits, ManualEntryIsApprovedWithEventAndEmbedJobAndOverlapIsRefused) {
  auto e = create(manual(0, 60, "Planning"));
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(word(e->status), "approved");
  EXPECT_EQ(e->approved_by, "user");
  EXPECT_EQ(word(e->source), "manual");
  EXPECT_EQ(e->description_origin, "user");
  EXPECT_EQ(e->created_at, at_min(500));
  EXPECT_EQ(events(e->id, "created"), 1);
  // Text typed by the user needs no classification, so the one queued job is of kind embed.
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs WHERE kind = 'embed' AND state = 'queued'"), 1);
  // A fatal assertion, because back() on an empty stack would be undefined behaviour.
  ASSERT_EQ(store().history.undo.size(), 1u);
  EXPECT_EQ(store().history.undo.back().label(), "Add");

  // Minutes 30 to 90 share 30 to 60 with the approved entry, which is enough for a refusal.
  auto overlap = create(manual(30, 90, "Review"));
  ASSERT_FALSE(overlap);
  EXPECT_EQ(overlap.error(), h::kOverlapText);
  // Touching its end is not an overlap.
  EXPECT_TRUE(create(manual(60, 120, "Review")));
  // The mirror case: this entry ends at minute 0, exactly where the first one starts.
  EXPECT_TRUE(create(manual(-60, 0, "Before")));
  // Planning, the second Review and Before make three; the refused overlap left no row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), 3);
}

TEST_F(EntryEdits, ManualEntryStatusAndJobsByKind) {
  // Blank and ended: pending, then processing with a classify job.
  auto blank = create(manual(0, 10, "  \t"));
  // Spaces and a tab count as blank. The entry ended at minute 10, well before the clock's 500, so
  // it can be classified at once.
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_EQ(word(blank->status), "processing");
  EXPECT_EQ(blank->approved_by, std::nullopt);
  // Blank but ending in the future: pending without a job.
  auto future = create(manual(20, 1000, " "));
  ASSERT_TRUE(future) << future.error();
  // The end at minute 1000 is later than the clock's 500, so there is nothing finished to classify
  // yet.
  EXPECT_EQ(word(future->status), "pending");
  // Asked for review: pending, no job.
  auto review = manual(30, 40, "Untitled session");
  review.review = true;
  // Minutes 30 to 40 lie inside the pending entry of 20 to 1000, yet this create succeeds, unlike
  // the overlap with an approved entry in the test above.
  auto reviewed = create(review);
  ASSERT_TRUE(reviewed) << reviewed.error();
  EXPECT_EQ(word(reviewed->status), "pending");
  // One job for three entries: the described entry held for review did not get an embed job
  // either.
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs"), 1);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM classify_jobs WHERE kind = 'classify' AND entry_id = '" + blank->id + "'"),
      1);

  struct Refusal {
    NewTimeEntry entry;
    std::string error;
  };
  // A blank description was accepted above on its own; combined with a category it is refused.
  auto with_category = manual(50, 60, " ");
  with_category.category_id = "c";
  auto huge = manual(50, 60, "x");
  // The largest unsigned 64-bit value has no signed 64-bit counterpart, so it is refused as a
  // range error before it could turn into a negative time.
  huge.ended_at = 18446744073709551615ull;
  const Refusal refusals[] = {
      {manual(60, 60, "x"), h::kEndBeforeStartText},
      {manual(61, 60, "x"), h::kEndBeforeStartText},
      {with_category, h::kDescriptionEmptyText},
      {huge, h::kTimeRangeText},
  };
  for (const auto& r : refusals) {
    auto out = create(r.entry);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), r.error);
  }
  // Three rows and three undo items are the three successful creates, so a refusal adds neither.
  EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries"), 3);
  EXPECT_EQ(store().history.undo.size(), 3u);
}

TEST_F(EntryEdits, ApprovedEntryIsLockedAndNothingChanges) {
  entry("a", 0, 30);
  entry("b", 30, 60, "approved");
  UpdateTimeEntry p;
  p.description = "New";
  // The editable entry comes first and the locked one second, so the checks below show that one
  // locked id refuses the whole batch.
  auto r = edit({"a", "b"}, p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), h::kLockedText);
  EXPECT_EQ(row("a").description, "Work");
  EXPECT_EQ(events("a", "edited"), 0);
  EXPECT_TRUE(store().history.undo.empty());
}

TEST_F(EntryEdits, FailureOnTheSecondEntryLeavesBothUnchangedAndTheConnectionInAutocommit) {
  entry("a", 0, 30);
  entry("b", 30, 60);
  // The trigger makes the database itself refuse b, so the failure arrives in the middle of
  // writing and not from a check made beforehand.
  exec(
      "CREATE TRIGGER refuse_b BEFORE UPDATE ON time_entries WHEN new.id = 'b' "
      "BEGIN SELECT RAISE(ABORT, 'entry b is read-only'); END");
  UpdateTimeEntry p;
  p.description = "New";
  p.billable = true;
  auto r = edit({"a", "b"}, p);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "entry b is read-only");
  EXPECT_EQ(row("a").description, "Work");
  EXPECT_FALSE(row("a").billable);
  // Counts events of every entry and kind: an event written for a must be rolled back together
  // with its row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events"), 0);
  EXPECT_TRUE(store().history.undo.empty());
  // Being out of autocommit here would mean the failed edit left its transaction open, and later
  // writes would join it.
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(EntryEdits, PatchFieldsAndTheirRules) {
  entry("a", 0, 30, "pending", "cat", "proj");
  exec("UPDATE time_entries SET description_origin = 'template' WHERE id = 'a'");
  UpdateTimeEntry same;
  same.description = "Work";  // unchanged text keeps the template origin
  auto r = edit({"a"}, same);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)[0].description_origin, "template");
  // Nothing changed but updated_at: no undo item.
  EXPECT_TRUE(store().history.undo.empty());

  UpdateTimeEntry p;
  p.description = "";
  p.category_id = "";
  p.started_at = static_cast<std::uint64_t>(at_min(5));
  p.billable = true;
  // A clock other than the default 500 lets the updated_at check tell this edit from the first
  // one.
  r = edit({"a"}, p, at_min(600));
  ASSERT_TRUE(r) << r.error();
  const auto& e = (*r)[0];
  EXPECT_EQ(e.description, "");
  EXPECT_EQ(e.description_origin, "user");
  // An empty category text is stored as null, whereas the empty description above stays an empty
  // string.
  EXPECT_EQ(e.category_id, std::nullopt);
  EXPECT_EQ(e.project_id, "proj");  // absent keeps
  EXPECT_EQ(e.started_at, at_min(5));
  EXPECT_TRUE(e.billable);
  EXPECT_EQ(e.updated_at, at_min(600));
  // Both edits wrote an event, the one without a change too, but the undo stack holds just the
  // second.
  EXPECT_EQ(events("a", "edited"), 2);
  ASSERT_EQ(store().history.undo.size(), 1u);

  struct Refusal {
    UpdateTimeEntry patch;
    std::string error;
  };
  UpdateTimeEntry to_end, beyond, approve, unknown, huge;
  // The entry now runs from 5 to 30. A start of 30 gives zero length and an end of 1 falls before
  // the start, so a patch with one bound is checked against the stored other bound.
  to_end.started_at = static_cast<std::uint64_t>(at_min(30));
  beyond.ended_at = static_cast<std::uint64_t>(at_min(1));
  approve.status = "approved";
  unknown.status = "done";
  huge.ended_at = 18446744073709551615ull;
  const Refusal refusals[] = {
      {to_end, h::kEndBeforeStartText},
      {beyond, h::kEndBeforeStartText},
      {approve, h::kApproveThroughApprovalText},
      {unknown, "unknown entry status done"},
      {huge, h::kTimeRangeText},
  };
  for (const auto& c : refusals) {
    auto out = edit({"a"}, c.patch);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), c.error);
  }
  EXPECT_EQ(word(row("a").status), "pending");
  EXPECT_EQ(store().history.undo.size(), 1u);
}

TEST_F(EntryEdits, MissingAndDeletedIdsAndRepeatedIds) {
  entry("a", 0, 30);
  entry("gone", 30, 60);
  // A row with deleted_at set still exists, but to an edit it is the same as an id that was never
  // there.
  exec("UPDATE time_entries SET deleted_at = 1 WHERE id = 'gone'");
  UpdateTimeEntry p;
  p.description = "x";
  for (const char* id : {"nope", "gone"}) {
    auto r = edit({"a", id}, p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), db::kNoRows);
  }
  EXPECT_EQ(row("a").description, "Work");

  // The repeated id yields two returned rows and two events, while the undo item folds both passes
  // into one change for the row.
  auto twice = edit({"a", "a"}, p);
  ASSERT_TRUE(twice) << twice.error();
  EXPECT_EQ(twice->size(), 2u);
  EXPECT_EQ(events("a", "edited"), 2);
  // std::get throws when the payload holds another type, so this line also checks the kind of the
  // undo item.
  const auto& item = std::get<h::EntriesRecord>(store().history.undo.back().payload);
  EXPECT_EQ(item.changes.size(), 1u);
}

TEST_F(EntryEdits, EditingABuildingEntrysTimesClosesItAndRebuildsItsTemplate) {
  entry("b", 0, 20, "building");
  exec("UPDATE time_entries SET description = 'old', description_origin = 'template' WHERE id = 'b'");
  segment(0, 15, "b", "Editor", "activity", "main.cpp");
  segment(15, 20, "b", "Idle", "break", "No activity");
  UpdateTimeEntry p;
  // Moving the end from 20 to 18 cuts into the idle segment. The description, of template origin,
  // is rebuilt from the Editor segment and replaces the old text.
  p.ended_at = static_cast<std::uint64_t>(at_min(18));
  auto r = edit({"b"}, p);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(word((*r)[0].status), "pending");
  EXPECT_EQ((*r)[0].description, "Editor: main.cpp");

  // Only the description given: a building entry stays building.
  entry("c", 30, 40, "building");
  UpdateTimeEntry d;
  d.description = "Mine";
  EXPECT_EQ(word(edit({"c"}, d)->front().status), "building");
}

TEST_F(EntryEdits, EditMarksOverruledSuggestionsChanged) {
  entry("a", 0, 30, "pending", "cat", "proj");
  testing_support::add_suggestion(conn(), "sc", "a", "category", 0.9, 1, "accepted", "cat");
  testing_support::add_suggestion(conn(), "sp", "a", "project", 0.9, 1, "auto", "proj");
  UpdateTimeEntry desc;
  desc.description = "Only text";
  // A description overrules neither suggestion, so both keep their outcomes.
  ASSERT_TRUE(edit({"a"}, desc));
  EXPECT_EQ(count("SELECT COUNT(*) FROM suggestions WHERE outcome = 'changed'"), 0);

  UpdateTimeEntry proj;
  proj.project_id = "other";
  ASSERT_TRUE(edit({"a"}, proj));
  EXPECT_EQ(*conn().query_value<std::string>("SELECT outcome FROM suggestions WHERE id = 'sp'"), "changed");
  EXPECT_EQ(*conn().query_value<std::string>("SELECT outcome FROM suggestions WHERE id = 'sc'"), "accepted");
  const auto& item = std::get<h::EntriesRecord>(store().history.undo.back().payload);
  ASSERT_EQ(item.outcomes.size(), 1u);
  // The undo item keeps the suggestion's id with its outcome before and after; the untouched
  // category suggestion is not in it.
  EXPECT_EQ(item.outcomes[0], (h::OutcomeChange{"sp", "auto", "changed"}));
}

TEST_F(EntryEdits, RejectClearsCategoryAndOnlyTheRejectedProject) {
  entry("a", 0, 30, "processing", "cat", "proj");
  // No outcome means the suggestion is still open, which is what a reject acts on.
  testing_support::add_suggestion(conn(), "sc", "a", "category", 0.9, 1, std::nullopt, "cat");
  testing_support::add_suggestion(conn(), "sp", "a", "project", 0.9, 1, std::nullopt, "proj");
  ASSERT_TRUE(h::reject_entry(store(), "a", at_min(100)));
  auto e = row("a");
  EXPECT_EQ(e.category_id, std::nullopt);
  EXPECT_EQ(e.project_id, std::nullopt);
  EXPECT_EQ(word(e.status), "pending");
  EXPECT_EQ(count("SELECT COUNT(*) FROM suggestions WHERE outcome = 'rejected'"), 2);
  EXPECT_EQ(events("a", "rejected"), 1);
  EXPECT_EQ(store().history.undo.back().label(), "Reject");

  // A building entry stays building; a project the suggestion did not
  // propose stays; a second reject finds nothing open and keeps the project.
  entry("b", 40, 50, "building", "cat", "mine");
  // The open suggestion proposes theirs while the entry holds mine, so rejecting it must not clear
  // the project.
  testing_support::add_suggestion(conn(), "sb", "b", "project", 0.9, 1, std::nullopt, "theirs");
  ASSERT_TRUE(h::reject_entry(store(), "b", at_min(100)));
  ASSERT_TRUE(h::reject_entry(store(), "b", at_min(101)));
  e = row("b");
  EXPECT_EQ(word(e.status), "building");
  EXPECT_EQ(e.category_id, std::nullopt);
  EXPECT_EQ(e.project_id, "mine");
  // The second reject wrote its event too, although no suggestion was open any more.
  EXPECT_EQ(events("b", "rejected"), 2);

  entry("c", 60, 70, "approved");
  // Approval locks an entry against rejection with the same text as against edits.
  EXPECT_EQ(h::reject_entry(store(), "c", at_min(100)).error(), h::kLockedText);
  exec("UPDATE time_entries SET deleted_at = 5 WHERE id = 'a'");
  EXPECT_EQ(h::reject_entry(store(), "a", at_min(100)).error(), db::kNoRows);
}

}  // namespace
