/*
 * Deletes entries, categories and projects in a seeded store, then sends the pushed item back and
 * forth through undo_or_redo. The fixture lays out a small graph of linked rows, remove() deletes
 * from it, and state() flattens the affected tables into text, so that "restored" and "unchanged"
 * become string comparisons. Between those steps the tests alter rows with plain SQL, which stands
 * for changes made after the operation. Refused calls are checked for their error text as well as
 * for what they leave behind in the tables and on the undo and redo stacks.
 */
#include "activity/history/deletion.h"

#include <gtest/gtest.h>

#include "activity/history/history_frame.h"
#include "activity/history/history_test_support.h"
#include "activity/history/undo_redo.h"
#include "testing/capture_state_access.h"

namespace {

using namespace history_test;
namespace h = activity::history;

// The seeded links decide how far a deletion reaches. e1 has category C and project P, e2 only C,
// e3 D and P, e4 only D. Deleting e1 therefore touches e2 through C and e3 through P, while e4
// must come out unchanged. Altering one link here shifts the expected counts in several tests.
class Deletion : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    // Rules rc and rp hang on C and P, and rd on D is the control that must survive when those two
    // go. App 'both' loses both defaults when C and P go; 'proj' loses its project but keeps D,
    // which shows that the two links are cleared independently.
    exec(R"sql(
      INSERT INTO categories (id, name, color, archived, created_at, updated_at) VALUES ('C', 'Coding', '#fff', 0, 1, 1);
      INSERT INTO categories (id, name, color, archived, created_at, updated_at) VALUES ('D', 'Docs', '#fff', 0, 1, 1);
      INSERT INTO projects (id, name, color, created_at, updated_at) VALUES ('P', 'Apollo', '#000', 1, 1);
      INSERT INTO rules (id, match_kind, pattern, category_id, created_at, updated_at) VALUES ('rc', 'app', 'Editor', 'C', 1, 1);
      INSERT INTO rules (id, match_kind, pattern, project_id, created_at, updated_at) VALUES ('rp', 'app', 'Term', 'P', 1, 1);
      INSERT INTO rules (id, match_kind, pattern, category_id, created_at, updated_at) VALUES ('rd', 'app', 'Docs', 'D', 1, 1);
      INSERT INTO apps (id, kind, identifier, display_name, default_category_id, default_project_id,
                        first_seen, last_seen, created_at, updated_at)
        VALUES ('both', 'app', 'Editor', 'Editor', 'C', 'P', 1, 1, 1, 1),
               ('proj', 'app', 'Term', 'Term', 'D', 'P', 1, 1, 1, 1);
    )sql");
    entry("e1", 0, 60, "pending", "C", "P");
    entry("e2", 60, 90, "pending", "C");
    entry("e3", 90, 120, "pending", "D", "P");
    entry("e4", 120, 150, "pending", "D");
    // Two segments belong to e1 and one to e2, three in all. Later counts rest on this: deleting
    // e1 removes two, deleting only a project removes none.
    s1_ = segment(0, 30, "e1");
    s2_ = segment(30, 60, "e1");
    segment(60, 90, "e2");
  }

  // The default time, minute 500, lies after every seeded entry and becomes the deleted_at value
  // that the tests compare with or write back by hand.
  db::Result<void> remove(std::vector<std::string> ids, std::optional<std::string> category = std::nullopt,
                          std::optional<std::string> project = std::nullopt, std::int64_t now = at_min(500)) {
    return h::delete_with_undo(store(), ids, category, project, now);
  }

  // Everything the deletion of e1 changes, as one comparable text.
  std::string state() {
    std::string out;
    // Each branch yields five columns so that the UNION fits together, and coalesce turns a NULL
    // link into '-' and a NULL deletion time into 0. Sorting by kind and id keeps the text
    // independent of the order in which rows were written. Neither status nor updated_at is read,
    // so a change to those alone does not show up in state().
    auto st = *conn().query(
        "SELECT 'entry', id, coalesce(category_id, '-'), coalesce(project_id, '-'), coalesce(deleted_at, 0) "
        "FROM time_entries "
        "UNION ALL SELECT 'cat', id, archived, '', coalesce(deleted_at, 0) FROM categories WHERE id IN ('C', "
        "'D') "
        "UNION ALL SELECT 'project', id, '', '', coalesce(deleted_at, 0) FROM projects "
        "UNION ALL SELECT 'rule', id, '', '', coalesce(deleted_at, 0) FROM rules "
        "UNION ALL SELECT 'app', id, coalesce(default_category_id, '-'), coalesce(default_project_id, '-'), "
        "0 FROM apps "
        "UNION ALL SELECT 'segment', id, coalesce(entry_id, '-'), ended_at, started_at FROM segments "
        "ORDER BY 1, 2");
    while (*st.step()) {
      for (int i = 0; i < 5; ++i) out += st.get_text(i) + (i == 4 ? "\n" : " ");
    }
    return out;
  }

  std::int64_t s1_ = 0, s2_ = 0;
};

TEST_F(Deletion, DeletingAnEntryTakesItsCategoryAndProjectAndUndoRestoresAll) {
  const std::string before = state();
  ASSERT_TRUE(remove({"e1"}));
  const std::string deleted = state();
  const std::string at = std::to_string(at_min(500));
  EXPECT_EQ(row("e1").deleted_at, at_min(500));
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments WHERE entry_id = 'e1'"), 0);
  EXPECT_EQ(*conn().query_value<std::int64_t>("SELECT archived FROM categories WHERE id = 'C'"), 1);
  EXPECT_EQ(*conn().query_value<std::int64_t>("SELECT deleted_at FROM categories WHERE id = 'C'"),
            at_min(500));
  EXPECT_EQ(*conn().query_value<std::int64_t>("SELECT deleted_at FROM projects WHERE id = 'P'"), at_min(500));
  // e2 and e3 stay live and lose only the link to what was removed: e2 its category, e3 its
  // project but not its category D.
  EXPECT_EQ(row("e2").category_id, std::nullopt);
  EXPECT_EQ(row("e3").project_id, std::nullopt);
  EXPECT_EQ(row("e3").category_id, "D");
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE deleted_at IS NOT NULL"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE id = 'rd' AND deleted_at IS NULL"), 1);
  // Only 'both' ends with two empty defaults; 'proj' is checked next, with D still in place.
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM apps WHERE default_category_id IS NULL AND default_project_id IS NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM apps WHERE id = 'proj' AND default_category_id = 'D' AND "
                  "default_project_id IS NULL"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entry_events"), 0);
  ASSERT_EQ(store().history.undo.size(), 1u);
  // The reference points into the undo stack, so it is read here, before undo_or_redo below
  // changes the stacks.
  const auto& snap = std::get<h::DeletionSnapshot>(store().history.undo.back().payload);
  EXPECT_EQ(snap.entries.size(), 3u);  // e1, e2, e3
  // These are e1's segments. e2 is in the snapshot only for its cleared link, so its segment is
  // not taken.
  EXPECT_EQ(snap.segments.size(), 2u);

  auto undone = h::undo_or_redo(store(), true, at_min(600));
  ASSERT_TRUE(undone) << undone.error();
  EXPECT_EQ(*undone, "Delete");
  EXPECT_EQ(state(), before);
  auto redone = h::undo_or_redo(store(), false, at_min(700));
  ASSERT_TRUE(redone) << redone.error();
  // The redo runs at minute 700, yet the text must equal the one from the first deletion,
  // deleted_at included. A redo therefore writes the original time, minute 500, and not its own.
  EXPECT_EQ(state(), deleted);
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(Deletion, RefusalsChangeNothing) {
  // 'inv' sits in D beside e4. Deleting e4 takes D along, so the invoice on 'inv' refuses that
  // deletion although e4 itself is not invoiced.
  entry("inv", 200, 210, "pending", "D");
  exec("UPDATE time_entries SET invoice_id = 'i' WHERE id = 'inv'");
  entry("app", 300, 310, "approved");
  const std::string before = state();
  struct Case {
    std::vector<std::string> ids;
    std::optional<std::string> category, project;
    std::string error;
  };
  // An approved entry named directly answers kLockedText, unlike one reached through its category
  // or project. An unknown entry id answers kNoRows, while an unknown category or project answers
  // kNothingToDeleteText.
  const Case cases[] = {
      {{"e4"}, std::nullopt, std::nullopt, h::kAffectsInvoicedText},
      {{}, "D", std::nullopt, h::kAffectsInvoicedText},
      {{"app"}, std::nullopt, std::nullopt, h::kLockedText},
      {{"missing"}, std::nullopt, std::nullopt, db::kNoRows},
      {{}, "nope", std::nullopt, h::kNothingToDeleteText},
      {{}, std::nullopt, "nope", h::kNothingToDeleteText},
  };
  // The cases share one database, so the single state comparison after the loop catches a write
  // left behind by any of them.
  for (const auto& c : cases) {
    auto r = remove(c.ids, c.category, c.project);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(store().history.undo.empty());
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(Deletion, AnotherApprovedEntryOfTheCategoryOrProjectRefuses) {
  exec("UPDATE time_entries SET status = 'approved' WHERE id = 'e2'");
  const std::string before = state();
  // e1 is pending itself; the refusal comes from e2, which shares category C with it.
  EXPECT_EQ(remove({"e1"}).error(), h::kAffectsApprovedText);
  // The project store's delete: a project with approved time keeps its
  // rules, links and app defaults.
  exec("UPDATE time_entries SET status = 'approved' WHERE id = 'e3'");
  EXPECT_EQ(remove({}, std::nullopt, "P").error(), h::kAffectsApprovedText);
  exec("UPDATE time_entries SET status = 'pending' WHERE id IN ('e2', 'e3')");
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(store().history.undo.empty());
}

TEST_F(Deletion, AProjectDeletionClearsItsLinksAndUndoBringsThemBack) {
  const std::string before = state();
  ASSERT_TRUE(remove({}, std::nullopt, "P"));
  EXPECT_EQ(row("e1").project_id, std::nullopt);
  EXPECT_EQ(row("e1").category_id, "C");
  EXPECT_EQ(row("e1").deleted_at, std::nullopt);
  // Removing a project deletes no entry, so all three seeded segments stay.
  EXPECT_EQ(count("SELECT COUNT(*) FROM segments"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM rules WHERE deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE deleted_at IS NOT NULL"), 0);
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(600)));
  EXPECT_EQ(state(), before);
}

// The entries of a removed category share their links in groups (with or
// without a project, one already deleted): undo and redo must give back every
// table exactly, whatever order the groups are written in.
TEST_F(Deletion, UndoAndRedoOfACategoryDeletionGiveBackTheWholeTables) {
  // With Q, the entries of C fall into distinct groups: e1 with P, e2 without a project, e6 and e7
  // with Q, and e5 already deleted.
  exec(R"sql(
    INSERT INTO projects (id, name, color, created_at, updated_at) VALUES ('Q', 'Borealis', '#000', 1, 1);
  )sql");
  entry("e5", 150, 160, "pending", "C");
  exec("UPDATE time_entries SET deleted_at = 5 WHERE id = 'e5'");
  entry("e6", 160, 170, "pending", "C", "Q");
  entry("e7", 170, 180, "pending", "C", "Q");
  auto tables = [&] {
    std::string out;
    for (const char* table : {"time_entries", "categories", "projects", "rules", "apps"})
      out += table_text(table, {"updated_at"});
    // Segments are included because their rows really leave the table on deletion, so an undo has
    // to insert them again with the same contents.
    return out + table_text("segments");
  };
  const std::string before = tables();
  // e2 has a category but no project, so this removes C and leaves P and Q alone.
  ASSERT_TRUE(remove({"e2"}));
  const std::string deleted = tables();
  EXPECT_EQ(row("e6").category_id, std::nullopt);
  EXPECT_EQ(row("e6").project_id, "Q");
  EXPECT_EQ(row("e5").category_id, "C");  // deleted before: left alone
  EXPECT_EQ(row("e1").project_id, "P");

  // The second round undoes a state left by a redo rather than by the first deletion, which shows
  // that a redo leaves the rows just as the next undo expects them.
  for (int round = 0; round < 2; ++round) {
    auto undone = h::undo_or_redo(store(), true, at_min(600 + round));
    ASSERT_TRUE(undone) << undone.error();
    EXPECT_EQ(tables(), before);
    auto redone = h::undo_or_redo(store(), false, at_min(700 + round));
    ASSERT_TRUE(redone) << redone.error();
    EXPECT_EQ(tables(), deleted);
  }
}

TEST_F(Deletion, RepeatedIdsAndTheOpenSegment) {
  ASSERT_TRUE(store().open_segment("Editor", "live", "activity", std::nullopt, at_min(150), std::nullopt,
                                   std::nullopt, std::nullopt));
  const std::int64_t open_id = store().current()->id;
  // Ties the segment being recorded to e4 directly in the table, so that deleting e4 also removes
  // the store's open segment.
  exec("UPDATE segments SET entry_id = 'e4' WHERE id = " + std::to_string(open_id));
  activity::CaptureStateAccess::pending_sample(store()).emplace();
  activity::CaptureStateAccess::pending_sample(store())->app = "Browser";
  ASSERT_TRUE(remove({"e4", "e4"}, std::nullopt, std::nullopt, at_min(170)));
  EXPECT_FALSE(store().current());
  EXPECT_FALSE(store().pending_sample());
  const auto& snap = std::get<h::DeletionSnapshot>(store().history.undo.back().payload);
  // The id was passed twice, but the snapshot may hold e4 once: a second compare-and-set on the
  // same row would no longer find the state it expects.
  EXPECT_EQ(std::ranges::count(snap.entries, std::string("e4"), &h::EntryLinkChange::id), 1);

  // Undo puts the segment back, closed at the deletion time.
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(180)));
  // The segment had no end when it was deleted. The expected 170 is the time given to remove(),
  // not the 180 given to the undo.
  EXPECT_EQ(*conn().query_value<std::int64_t>("SELECT ended_at FROM segments WHERE id = ?1", open_id),
            at_min(170));

  // A redo while that segment is the one being recorded drops it again.
  activity::CaptureStateAccess::current(store()).emplace();
  activity::CaptureStateAccess::current(store())->id = open_id;
  activity::CaptureStateAccess::current(store())->kind = "activity";
  exec("UPDATE segments SET ended_at = NULL WHERE id = " + std::to_string(open_id));
  // The redo goes through although the segment's end is now NULL and was minute 170 after the
  // undo, so that difference does not count as a conflict.
  ASSERT_TRUE(h::undo_or_redo(store(), false, at_min(190)));
  EXPECT_FALSE(store().current());
}

TEST_F(Deletion, ChangesMadeSinceRefuseUndoAndRedo) {
  ASSERT_TRUE(remove({}, "C"));
  const std::string deleted = state();
  exec("UPDATE categories SET deleted_at = NULL WHERE id = 'C'");
  auto r = h::undo_or_redo(store(), true, at_min(600));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), h::kDeletionConflictText);
  // A refused undo keeps its item on the undo stack and puts nothing on the redo stack, which is
  // what lets the same item succeed below once the row is put back.
  EXPECT_EQ(store().history.undo.size(), 1u);
  EXPECT_TRUE(store().history.redo.empty());
  exec("UPDATE categories SET deleted_at = " + std::to_string(at_min(500)) + " WHERE id = 'C'");
  EXPECT_EQ(state(), deleted);
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(600)));

  // An entry whose link the deletion cleared, approved since: locked.
  ASSERT_TRUE(remove({}, "C"));
  // The link is still as the deletion left it, so approval alone causes the refusal, and the
  // answer is kLockedText rather than the conflict text.
  exec("UPDATE time_entries SET status = 'approved' WHERE id = 'e2'");
  EXPECT_EQ(h::undo_or_redo(store(), true, at_min(650)).error(), h::kLockedText);
  exec("UPDATE time_entries SET status = 'pending' WHERE id = 'e2'");
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(650)));

  // A segment attached to a deleted entry after the undo refuses the redo.
  exec("DELETE FROM time_entries WHERE id IN ('e2')");
  ASSERT_TRUE(remove({"e1"}));
  ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(700)));
  // This segment is not in the snapshot, so the redo would delete e1 while a segment still points
  // to it.
  segment(55, 58, "e1");
  r = h::undo_or_redo(store(), false, at_min(800));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), h::kDeletionConflictText);
  EXPECT_EQ(row("e1").deleted_at, std::nullopt);
  EXPECT_EQ(store().history.redo.size(), 1u);
}

// Undo writes a category's entries together, yet answers for the first entry
// in id order that changed since, as a walk one entry at a time would.
TEST_F(Deletion, UndoAnswersForTheFirstEntryChangedSince) {
  exec(
      "INSERT INTO categories (id, name, color, archived, created_at, updated_at) "
      "VALUES ('X', 'Ops', '#fff', 0, 1, 1)");
  entry("x1", 200, 210, "pending", "X");
  entry("x2", 210, 220, "pending", "X");
  entry("x3", 220, 230, "pending", "X");
  struct Case {
    const char* first;
    const char* second;
    const char* error;
  };
  // Both cases change x2 and x3 in ways that give different errors, then swap them. The answer
  // must follow x2 each time, which would fail if all conflicts were looked for before all locks,
  // or the reverse.
  const Case cases[] = {
      {"category_id = 'D'", "status = 'approved'", h::kDeletionConflictText},
      {"status = 'approved'", "category_id = 'D'", h::kLockedText},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(remove({}, "X"));
    const std::string deleted = state();
    exec(std::string("UPDATE time_entries SET ") + c.first + " WHERE id = 'x2'");
    exec(std::string("UPDATE time_entries SET ") + c.second + " WHERE id = 'x3'");
    auto r = h::undo_or_redo(store(), true, at_min(600));
    ASSERT_FALSE(r) << c.first;
    EXPECT_EQ(r.error(), c.error) << c.first;
    // x1 was not changed, yet it must not be linked again either: one refused entry undoes the
    // whole call.
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE category_id = 'X'"), 0);
    // Puts x2 and x3 back to what the deletion left, no category and pending, so the item still on
    // the stack can be applied and the next case starts with X complete.
    exec("UPDATE time_entries SET category_id = NULL, status = 'pending' WHERE id IN ('x2', 'x3')");
    EXPECT_EQ(state(), deleted);
    ASSERT_TRUE(h::undo_or_redo(store(), true, at_min(600)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM time_entries WHERE category_id = 'X'"), 3);
  }
}

}  // namespace
