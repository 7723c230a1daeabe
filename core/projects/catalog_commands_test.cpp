/*
 * Runs the command bodies against a test database and compares their replies, mostly as JSON text,
 * so key order and the difference between null, [] and an error are checked too. The records are
 * written through the commands themselves, except for the activity segments, which are inserted
 * directly.
 */
#include "projects/catalog_commands.h"

#include <gtest/gtest.h>

#include "activity/kv_settings.h"
#include "projects/catalog_test_support.h"
#include "testing/test_db.h"

namespace commands::catalog {
namespace {

// GoogleTest builds a new fixture for each test, so every test has its own database and none
// depends on the order of the others.
class CatalogCommandsTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }
  // Folds value and error into one string, so that a single comparison covers both and a failure
  // prints the error.
  static std::string text(const Reply& r) { return r ? r->dump() : "error: " + r.error(); }
  testing_support::TestDb db_;
};

TEST_F(CatalogCommandsTest, EmptyListsAndNullReplies) {
  catalog_testing::must(conn().exec("DELETE FROM categories"));
  EXPECT_EQ(text(list_categories(conn())), "[]");
  EXPECT_EQ(text(list_projects(conn())), "[]");
  EXPECT_EQ(text(list_clients(conn())), "[]");

  projects::NewClient c;
  c.name = "Acme";
  const auto created = create_client(conn(), c, 5);
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_EQ(text(delete_client(conn(), (*created)["id"].get<std::string>(), 6)), "null");
  EXPECT_EQ(text(list_clients(conn())), "[]");
  EXPECT_EQ(text(delete_client(conn(), "nope", 6)), "error: Query returned no rows");
  // A name of blanks alone counts as missing.
  c.name = " ";
  EXPECT_EQ(text(create_client(conn(), c, 5)), "error: A client needs a name");
}

TEST_F(CatalogCommandsTest, CreateRepliesWithTheStoredRecord) {
  // Carries only the two required keys; the status, budget and billable values checked below are
  // defaults filled in on creation.
  const auto payload = json::from_text<projects::NewProject>(R"({"name":"Site","color":"#52b788"})");
  ASSERT_TRUE(payload.has_value());
  const auto reply = create_project(conn(), *payload, 42);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ((*reply)["status"], "active");
  EXPECT_EQ((*reply)["budgetKind"], "none");
  EXPECT_EQ((*reply)["budgetPeriod"], "total");
  EXPECT_EQ((*reply)["billableDefault"], false);
  EXPECT_EQ((*reply)["createdAt"], 42);
  const auto list = list_projects(conn());
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  // The whole record is compared, so the reply to a create must equal what a later list reads from
  // the table.
  EXPECT_EQ((*list)[0], *reply);
}

TEST_F(CatalogCommandsTest, DiscoverDismissAndDiscoverAgain) {
  // Three adjoining segments of 600,000 ms each give the 1,800,000 ms expected below.
  for (int i = 0; i < 3; ++i) {
    catalog_testing::insert_segment(
        conn(), catalog_testing::SegmentRow{.app = "Code",
                                            .title = "notes.txt - acme - Visual Studio Code",
                                            .started_at = i * 600'000,
                                            .ended_at = (i + 1) * 600'000});
  }
  EXPECT_EQ(text(discover_projects(conn(), 0)),
            R"([{"key":"acme","name":"acme","ms":1800000,"evidence":["acme"]}])");
  EXPECT_EQ(text(discover_projects(conn(), UINT64_MAX)), "[]");

  // The keys go in as b, acme, b and are stored as acme, b: sorted and without the repeat.
  EXPECT_EQ(text(dismiss_project_suggestion(conn(), "b")), "null");
  EXPECT_EQ(text(dismiss_project_suggestion(conn(), "acme")), "null");
  EXPECT_EQ(text(dismiss_project_suggestion(conn(), "b")), "null");
  EXPECT_EQ(activity::read_setting(conn(), activity::kDismissedSuggestionsKey), R"(["acme","b"])");
  EXPECT_EQ(text(discover_projects(conn(), 0)), "[]");
}

TEST_F(CatalogCommandsTest, ToolReadersReplyInTheirShapes) {
  EXPECT_EQ(text(project_stats(conn(), 0, UINT64_MAX, 0)), "[]");
  EXPECT_EQ(text(project_rules(conn(), "unknown")), "[]");
  EXPECT_EQ(text(preview_project_hints(conn(), "  ", 0)), R"({"hints":[],"totalMs":0})");
  // One header line and one row: a project is created, and without a client column no client is.
  EXPECT_EQ(text(import_projects_csv(conn(), "name\nA\n", 1)),
            R"({"created":1,"clientsCreated":0,"skipped":[]})");
  EXPECT_EQ(text(import_projects_csv(conn(), "", 1)), "error: The file is empty.");
}

}  // namespace
}  // namespace commands::catalog
