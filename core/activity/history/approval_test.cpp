/*
 * Exercises approval and unapproval end to end: each test writes rows through the fixture's
 * helpers, runs the operation at a chosen minute, and reads back what changed. Checks go beyond
 * the entries themselves to suggestion outcomes, embed jobs, events and the undo and redo stacks,
 * because one approval writes to all of them. Calls that fail or change nothing get the same
 * attention as those that succeed, since they must leave the tables and both stacks as they were.
 */
#include "activity/history/approval.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"
#include "activity/history/undo_redo.h"

namespace {

using namespace history_test;
namespace h = activity::history;

class Approval : public HistoryTest {
 protected:
  // The vector parameter lets a test pass a braced list of ids and keeps the strings alive while
  // the span over them is in use. The default times place unapproval ten minutes after approval.
  db::Result<void> approve(std::vector<std::string> ids, std::int64_t now = at_min(80)) {
    return h::approve_entries(store(), ids, "user", now);
  }
  db::Result<void> unapprove(std::vector<std::string> ids, std::int64_t now = at_min(90)) {
    return h::unapprove_entries(store(), ids, now);
  }
};

// Approval ends a building entry at the later of its stored end and the call's time: here 5
// against 20 gives 20. With a template origin, its description is rebuilt from the segments as
// well.
TEST_F(Approval, BuildingEntryClosesAtNowWithItsTemplateRebuilt) {
  entry("b", 0, 5, "building");
  exec("UPDATE time_entries SET description_origin = 'template' WHERE id = 'b'");
  segment(0, 5, "b", "Browser", "activity", "Docs");
  ASSERT_TRUE(approve({"b"}, at_min(20)));
  auto e = row("b");
  EXPECT_EQ(word(e.status), "approved");
  EXPECT_EQ(e.approved_by, "user");
  EXPECT_EQ(e.ended_at, at_min(20));
  EXPECT_EQ(e.description, "Browser: Docs");
  EXPECT_EQ(events("b", "accepted"), 1);

  // Unapproving keeps the end approval gave it.
  ASSERT_TRUE(unapprove({"b"}));
  // The row is a copy read earlier, so it has to be read again to show the unapproval.
  e = row("b");
  EXPECT_EQ(word(e.status), "pending");
  EXPECT_EQ(e.approved_by, std::nullopt);
  EXPECT_EQ(e.ended_at, at_min(20));
  EXPECT_EQ(events("b", "unapproved"), 1);
  // Each call pushed one item, the newest at the back.
  ASSERT_EQ(store().history.undo.size(), 2u);
  EXPECT_EQ(store().history.undo[0].label(), "Accept");
  EXPECT_EQ(store().history.undo[1].label(), "Unapprove");
}

// An open suggestion is settled by comparing its value with the entry's link: s1 offers coding to
// an entry in coding and is accepted, s2 offers coding to one in writing and is changed. s5 offers
// a project to an entry that has none, which also counts as changed.
TEST_F(Approval, SuggestionOutcomesAndEmbedJobs) {
  entry("same", 0, 10, "pending", "coding");
  entry("diff", 10, 20, "pending", "writing");
  testing_support::add_suggestion(conn(), "s1", "same", "category", 0.8, 1, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s2", "diff", "category", 0.8, 1, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s3", "diff", "project", 0.8, 1, "rejected", "p");
  // Two latest of one field from the same millisecond: the first written stands.
  testing_support::add_suggestion(conn(), "s5", "same", "project", 0.8, 1, std::nullopt, "p");
  // The ids run against the order of writing: s5 goes in before s4, so a choice by the lowest id
  // would settle s4 and fail the checks below.
  testing_support::add_suggestion(conn(), "s4", "same", "project", 0.8, 1, std::nullopt, "p");
  // A newer suggestion that was deleted does not hide the one before it.
  testing_support::add_suggestion(conn(), "s6", "diff", "category", 0.8, 2, std::nullopt, "writing");
  // If s6 still counted, it would be settled in place of s2, and the checks on both would fail.
  exec("UPDATE suggestions SET deleted_at = 3 WHERE id = 's6'");
  // Only entries without an embedding get an embed job, so this row is why diff has none in the
  // end.
  testing_support::add_embedding(conn(), "diff", db::Blob{1, 2});
  ASSERT_TRUE(approve({"same", "diff"}));
  auto outcome = [&](const char* id) {
    return *conn().query_value<std::string>("SELECT outcome FROM suggestions WHERE id = ?1", id);
  };
  EXPECT_EQ(outcome("s1"), "accepted");
  EXPECT_EQ(outcome("s2"), "changed");
  EXPECT_EQ(outcome("s3"), "rejected");  // already decided: kept
  EXPECT_EQ(outcome("s5"), "changed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM suggestions WHERE id IN ('s4', 's6') AND outcome IS NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs WHERE kind = 'embed' AND entry_id = 'same'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs WHERE entry_id = 'diff'"), 0);
  // The undo item holds the outcomes this approval wrote: s1, s2 and s5. s3 was decided before and
  // is not part of it.
  const auto& item = std::get<h::EntriesRecord>(store().history.undo.back().payload);
  EXPECT_EQ(item.changes.size(), 2u);
  EXPECT_EQ(item.outcomes.size(), 3u);
}

TEST_F(Approval, AFailingIdApprovesNoneAndInvoicedEntriesStayApproved) {
  entry("a", 0, 10);
  entry("gone", 10, 20);
  exec("UPDATE time_entries SET deleted_at = 1 WHERE id = 'gone'");
  // One id has no row at all and the other has a deleted one; both must give the same error. The
  // good id stands first in the list, so its staying pending shows that the failure covers the
  // whole call.
  for (const char* bad : {"missing", "gone"}) {
    auto r = approve({"a", bad});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), db::kNoRows);
    EXPECT_EQ(word(row("a").status), "pending");
  }
  EXPECT_EQ(events("a", "accepted"), 0);

  entry("inv", 20, 30, "approved");
  exec("UPDATE time_entries SET invoice_id = 'i1' WHERE id = 'inv'");
  ASSERT_TRUE(approve({"a"}));
  // Unapproval works through the list in order, so a has already been set to pending when inv
  // refuses. The checks below therefore depend on the history frame taking that write and its
  // event back.
  auto r = unapprove({"a", "inv"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), h::kInvoicedUnapproveText);
  EXPECT_EQ(word(row("a").status), "approved");
  EXPECT_EQ(events("a", "unapproved"), 0);
  // The one item is the successful approval of a; the failed calls added none.
  EXPECT_EQ(store().history.undo.size(), 1u);
}

// A redo item is set up first, and the calls after it must not disturb it. The second approval did
// change something and dropped the older redo item, which is why the stack holds one item after
// the second undo and not two.
TEST_F(Approval, ChangingNothingPushesNothingAndKeepsRedo) {
  entry("a", 0, 10);
  entry("p", 10, 20);
  ASSERT_TRUE(approve({"a"}));
  ASSERT_EQ(*h::undo_or_redo(store(), true, at_min(81)), "Accept");
  ASSERT_TRUE(approve({"a"}, at_min(82)));
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(83)));  // back to pending
  ASSERT_EQ(store().history.redo.size(), 1u);

  ASSERT_TRUE(approve({"x"}).error() == db::kNoRows);
  // Unapproving a pending entry: no write, no event, no item; redo survives.
  ASSERT_TRUE(unapprove({"p"}));
  EXPECT_EQ(events("p", "unapproved"), 0);
  EXPECT_EQ(store().history.redo.size(), 1u);
  entry("done", 30, 40, "approved");
  // An entry that is already approved plans no writes, whether listed once or twice, so no event
  // is recorded.
  ASSERT_TRUE(approve({"done", "done"}));
  EXPECT_EQ(events("done", "accepted"), 0);
  EXPECT_EQ(store().history.redo.size(), 1u);
  EXPECT_EQ(*h::undo_or_redo(store(), false, at_min(84)), "Accept");
}

// A mixed list (building, pending with and without suggestions, processing,
// already approved, repeated) approved, undone and redone: the tables come
// back exactly; the queued jobs and the events stay, in the order of the list.
TEST_F(Approval, UndoAndRedoGiveBackTheWholeTables) {
  entry("b", 0, 5, "building");
  exec("UPDATE time_entries SET description_origin = 'template' WHERE id = 'b'");
  segment(0, 5, "b", "Browser", "activity", "Docs");
  entry("p1", 10, 20, "pending", "coding");
  entry("p2", 20, 30, "pending", "writing", "px");
  entry("proc", 30, 40, "processing");
  entry("ok", 40, 50, "approved");
  entry("other", 50, 60, "pending", "coding");
  testing_support::add_suggestion(conn(), "s0", "p1", "category", 0.5, 1, std::nullopt, "writing");
  testing_support::add_suggestion(conn(), "s1", "p1", "category", 0.8, 2, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s2", "p1", "project", 0.8, 2, std::nullopt, "px");
  testing_support::add_suggestion(conn(), "s3", "other", "category", 0.8, 2, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s4", "p2", "category", 0.8, 2, "rejected", "coding");
  testing_support::add_suggestion(conn(), "s5", "p2", "project", 0.8, 3, std::nullopt, "px");
  testing_support::add_embedding(conn(), "p2", db::Blob{1});
  testing_support::add_job(conn(), "j1", "p1", "embed", "done", 5);
  testing_support::add_job(conn(), "j2", "proc", "classify", "running", 5);

  // The time of the last update is left out because writes stamp it with the time of their own
  // call; the other columns have to match exactly.
  auto tables = [&] {
    return table_text("time_entries", {"updated_at"}) + table_text("suggestions", {"updated_at"}) +
           table_text("segments");
  };
  // Jobs come before events in this text. The prefix check at the end therefore holds only if no
  // job was added or altered by undo and redo, while new events may follow the old ones.
  auto jobs_and_events = [&] {
    return table_text("classify_jobs", {"id"}) + table_text("entry_events", {"id"});
  };
  const std::string before = tables();
  ASSERT_TRUE(approve({"p2", "b", "p1", "ok", "proc", "p1"}, at_min(20)));
  const std::string approved = tables();
  const std::string queued = jobs_and_events();

  auto outcome = [&](const char* id) {
    return conn()
        .query_value<std::optional<std::string>>("SELECT outcome FROM suggestions WHERE id = ?1", id)
        .value_or("?");
  };
  EXPECT_EQ(outcome("s0"), std::nullopt);  // not the latest of its field
  EXPECT_EQ(outcome("s1"), "accepted");
  EXPECT_EQ(outcome("s2"), "changed");
  EXPECT_EQ(outcome("s3"), std::nullopt);
  EXPECT_EQ(outcome("s5"), "accepted");
  EXPECT_EQ(word(row("other").status), "pending");
  EXPECT_EQ(word(row("proc").status), "approved");
  // p2 has an embedding and ok was approved already, so b, p1 and proc are queued. The finished
  // embed job of p1 is queued again in its own row, and the running classify job of proc is left
  // alone.
  EXPECT_EQ(table_text("classify_jobs", {"id"}),
            fmt::format("'p1' 'embed' 'queued' 0 {0} NULL {0} {0}\n"
                        "'proc' 'classify' 'running' 0 {1} NULL {1} {1}\n"
                        "'b' 'embed' 'queued' 0 {0} NULL {0} {0}\n"
                        "'proc' 'embed' 'queued' 0 {0} NULL {0} {0}\n",
                        at_min(20), 5));
  auto accepted =
      conn().query("SELECT group_concat(entry_id, ' ') FROM entry_events WHERE kind = 'accepted'");
  ASSERT_TRUE(accepted && *accepted->step());
  // Events follow the list with ok skipped and the second p1 dropped.
  EXPECT_EQ(accepted->get_text(0), "p2 b p1 proc");

  ASSERT_EQ(*h::undo_or_redo(store(), true, at_min(21)), "Accept");
  EXPECT_EQ(tables(), before);
  ASSERT_EQ(*h::undo_or_redo(store(), false, at_min(22)), "Accept");
  EXPECT_EQ(tables(), approved);
  // Undo and redo only add their own events.
  EXPECT_EQ(jobs_and_events().substr(0, queued.size()), queued);
  EXPECT_EQ(events("b", "undone") + events("b", "redone"), 2);
}

}  // namespace
