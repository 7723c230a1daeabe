#include "activity/history/approval.h"

#include <gtest/gtest.h>

#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"
#include "activity/history/undo_redo.h"

namespace {

using namespace history_test;
namespace h = activity::history;

class Approval : public HistoryTest {
 protected:
  db::Result<void> approve(std::vector<std::string> ids, std::int64_t now = at_min(80)) {
    return h::approve_entries(store(), ids, "user", now);
  }
  db::Result<void> unapprove(std::vector<std::string> ids, std::int64_t now = at_min(90)) {
    return h::unapprove_entries(store(), ids, now);
  }
};

TEST_F(Approval, BuildingEntryClosesAtNowWithItsTemplateRebuilt) {
  entry("b", 0, 5, "building");
  exec("UPDATE time_entries SET description_origin = 'template' WHERE id = 'b'");
  segment(0, 5, "b", "Browser", "activity", "Docs");
  ASSERT_TRUE(approve({"b"}, at_min(20)));
  auto e = row("b");
  EXPECT_EQ(e.status, "approved");
  EXPECT_EQ(e.approved_by, "user");
  EXPECT_EQ(e.ended_at, at_min(20));
  EXPECT_EQ(e.description, "Browser: Docs");
  EXPECT_EQ(events("b", "accepted"), 1);

  // Unapproving keeps the end approval gave it.
  ASSERT_TRUE(unapprove({"b"}));
  e = row("b");
  EXPECT_EQ(e.status, "pending");
  EXPECT_EQ(e.approved_by, std::nullopt);
  EXPECT_EQ(e.ended_at, at_min(20));
  EXPECT_EQ(events("b", "unapproved"), 1);
  ASSERT_EQ(store().history.undo.size(), 2u);
  EXPECT_EQ(store().history.undo[0].label(), "Accept");
  EXPECT_EQ(store().history.undo[1].label(), "Unapprove");
}

TEST_F(Approval, SuggestionOutcomesAndEmbedJobs) {
  entry("same", 0, 10, "pending", "coding");
  entry("diff", 10, 20, "pending", "writing");
  testing_support::add_suggestion(conn(), "s1", "same", "category", 0.8, 1, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s2", "diff", "category", 0.8, 1, std::nullopt, "coding");
  testing_support::add_suggestion(conn(), "s3", "diff", "project", 0.8, 1, "rejected", "p");
  testing_support::add_embedding(conn(), "diff", db::Blob{1, 2});
  ASSERT_TRUE(approve({"same", "diff"}));
  auto outcome = [&](const char* id) {
    return *conn().query_value<std::string>("SELECT outcome FROM suggestions WHERE id = ?1", id);
  };
  EXPECT_EQ(outcome("s1"), "accepted");
  EXPECT_EQ(outcome("s2"), "changed");
  EXPECT_EQ(outcome("s3"), "rejected");  // already decided: kept
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs WHERE kind = 'embed' AND entry_id = 'same'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM classify_jobs WHERE entry_id = 'diff'"), 0);
  const auto& item = std::get<h::EntriesRecord>(store().history.undo.back().payload);
  EXPECT_EQ(item.changes.size(), 2u);
  EXPECT_EQ(item.outcomes.size(), 2u);
}

TEST_F(Approval, AFailingIdApprovesNoneAndInvoicedEntriesStayApproved) {
  entry("a", 0, 10);
  entry("gone", 10, 20);
  exec("UPDATE time_entries SET deleted_at = 1 WHERE id = 'gone'");
  for (const char* bad : {"missing", "gone"}) {
    auto r = approve({"a", bad});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), db::kNoRows);
    EXPECT_EQ(row("a").status, "pending");
  }
  EXPECT_EQ(events("a", "accepted"), 0);

  entry("inv", 20, 30, "approved");
  exec("UPDATE time_entries SET invoice_id = 'i1' WHERE id = 'inv'");
  ASSERT_TRUE(approve({"a"}));
  auto r = unapprove({"a", "inv"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), h::kInvoicedUnapproveText);
  EXPECT_EQ(row("a").status, "approved");
  EXPECT_EQ(events("a", "unapproved"), 0);
  EXPECT_EQ(store().history.undo.size(), 1u);
}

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
  ASSERT_TRUE(approve({"done", "done"}));
  EXPECT_EQ(events("done", "accepted"), 0);
  EXPECT_EQ(store().history.redo.size(), 1u);
  EXPECT_EQ(*h::undo_or_redo(store(), false, at_min(84)), "Accept");
}

}  // namespace
