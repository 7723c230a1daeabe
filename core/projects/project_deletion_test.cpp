// Deleting a project goes through the undoable entry history; these tests
// check that it treats what the catalog stores (hint rules, app defaults,
// entry links) as one piece, refusing and undoing all of it together.
#include <gtest/gtest.h>

#include "activity/activity_store.h"
#include "activity/history/deletion.h"
#include "activity/history/undo_redo.h"
#include "projects/catalog_test_support.h"
#include "projects/project_store.h"
#include "projects/rules.h"
#include "testing/test_db.h"

namespace projects {
namespace {

using catalog_testing::EntryRow;
using catalog_testing::insert_entry;
using catalog_testing::must;

// Gives each test a store holding one project with two hint rules, one app default and one time
// entry linked to it.
class ProjectDeletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store takes over the connection it is built from, so it gets one of its own, opened on
    // the test database's file.
    auto conn = db::Connection::open(db_.path());
    ASSERT_TRUE(conn.has_value()) << conn.error();
    auto s = activity::ActivityStore::from_connection(std::move(*conn));
    ASSERT_TRUE(s.has_value()) << s.error();
    store_.emplace(std::move(*s));

    NewProject n;
    n.name = "Acme";
    n.color = "#75a4e5";
    n.ai_hints = "~/Code/acme, Acme redesign";
    auto p = create_project(conn_(), n, 100);
    ASSERT_TRUE(p.has_value()) << p.error();
    project_ = *p;
    catalog_testing::insert_app(conn_(), "app-1", "site", "acme.io", project_.id);
    insert_entry(conn_(),
                 EntryRow{.id = "e1", .project_id = project_.id, .started_at = 0, .ended_at = 60'000});
  }

  db::Connection& conn_() { return store_->connection; }

  db::Result<void> delete_project(std::int64_t now) {
    return activity::history::delete_with_undo(*store_, {}, std::nullopt, project_.id, now);
  }

  // The project's page and the project list as the screen sees them.
  std::string catalog_view() {
    // Everything goes into one string so that a single comparison covers it all. Rule ids are
    // included: after an undo the same rules must be back, not fresh copies.
    std::string out;
    const auto projects = list_projects(conn_());
    const auto rules = list_project_rules(conn_(), project_.id);
    EXPECT_TRUE(projects.has_value() && rules.has_value());
    for (const Project& p : projects.value_or(std::vector<Project>{})) out += "project " + p.name + "\n";
    for (const ProjectRule& r : rules.value_or(std::vector<ProjectRule>{})) {
      out += "rule " + r.id + " " + r.match_kind + " " + r.pattern + " " + r.origin + "\n";
    }
    const auto link = conn_().query_value<std::optional<std::string>>(
        "SELECT project_id FROM time_entries WHERE id = 'e1'");
    out += "entry " + link.value().value_or("-") + "\n";
    return out;
  }

  // Members are destroyed in reverse order, so the store and its connection go before the test
  // database they use.
  testing_support::TestDb db_;
  std::optional<activity::ActivityStore> store_;
  Project project_;
};

TEST_F(ProjectDeletionTest, ApprovedTimeRefusesAndLeavesEverything) {
  // One approved entry is enough to refuse the whole deletion.
  must(conn_().exec("UPDATE time_entries SET status = 'approved' WHERE id = 'e1'"));
  const std::string before = catalog_view();
  const auto r = delete_project(500);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(
      r.error(),
      "This deletion affects approved entries. Unapprove those entries before deleting their category or "
      "project.");
  EXPECT_EQ(catalog_view(), before);
  // A refusal must leave no step to undo and no open transaction.
  EXPECT_TRUE(store_->history.undo.empty());
  EXPECT_TRUE(conn_().autocommit());
}

TEST_F(ProjectDeletionTest, DeletionRemovesProjectRulesAndLinksAndUndoBringsThemBack) {
  const std::string before = catalog_view();
  ASSERT_EQ(list_project_rules(conn_(), project_.id)->size(), 3u);  // two hint rules and the site

  const auto r = delete_project(500);
  ASSERT_TRUE(r.has_value()) << r.error();
  // The project and its rules are gone from view, but the entry itself survives with its link
  // cleared.
  EXPECT_EQ(catalog_view(), "entry -\n");
  // The row is only stamped with the deletion time, and get_project still finds it.
  EXPECT_EQ(get_project(conn_(), project_.id)->deleted_at, 500);

  // A project already deleted counts as missing, so a repeated request fails and the undo below
  // still reverses the first one.
  EXPECT_EQ(delete_project(600).error(), "Those items no longer exist.");

  // `true` asks for undo; the equal views afterwards show that project, rules and link all
  // returned in that one step.
  const auto undone = activity::history::undo_or_redo(*store_, true, 700);
  ASSERT_TRUE(undone.has_value()) << undone.error();
  EXPECT_EQ(catalog_view(), before);
}

}  // namespace
}  // namespace projects
