/*
 * Runs the catalog operations against a test AppState and compares their answers with literal JSON
 * or error strings. A result goes through text(), which turns a failure into its message and a
 * success into JSON through the to_json overload for its type, so both outcomes compare as plain
 * strings. Where a case needs rows that no catalog operation makes, it writes them to the store
 * directly first. The times passed in are small fixed numbers, which keeps the replies
 * predictable.
 */
#include "services/catalog.h"

#include <gtest/gtest.h>

#include "activity/kv_settings.h"
#include "projects/catalog_json.h"
#include "projects/catalog_test_support.h"
#include "testing/test_app_state.h"
#include "util/json_decode.h"

namespace services {
namespace {

// The catalog operations' results as the web interface's commands write them.
nlohmann::ordered_json to_json(const projects::Category& c) { return commands::serialize_category(c); }
nlohmann::ordered_json to_json(const projects::Project& p) { return commands::serialize_project(p); }
nlohmann::ordered_json to_json(const projects::Client& c) { return commands::serialize_client(c); }
nlohmann::ordered_json to_json(const projects::HintPreview& p) { return commands::serialize_hint_preview(p); }
nlohmann::ordered_json to_json(const projects::CsvImportReport& r) {
  return commands::serialize_csv_import(r);
}
nlohmann::ordered_json to_json(const std::vector<projects::ProjectStats>& s) {
  return commands::serialize_project_stats(s);
}
nlohmann::ordered_json to_json(const std::vector<projects::ProjectRule>& r) {
  return commands::serialize_project_rules(r);
}
nlohmann::ordered_json to_json(const std::vector<projects::ProjectCandidate>& c) {
  return commands::serialize_candidates(c);
}
// Serves the lists of categories, projects and clients, one record at a time. Statistics, rules
// and candidates have their own vector overloads above, which win because a non-template is
// preferred on an equal match.
template <class T>
nlohmann::ordered_json to_json(const std::vector<T>& records) {
  auto out = nlohmann::ordered_json::array();
  for (const T& r : records) out.push_back(to_json(r));
  return out;
}

class CatalogServicesTest : public testing_support::AppStateTest {
 protected:
  template <class T>
  static std::string text(const Result<T>& r) {
    if (!r) return "error: " + r.error().message;
    // The branch must be chosen at compile time: a Result<void> holds no value, so the to_json
    // call below would not compile for it.
    if constexpr (std::is_void_v<T>) {
      return "null";
    } else {
      return to_json(*r).dump();
    }
  }
};

TEST_F(CatalogServicesTest, EmptyListsAndNullReplies) {
  on_store([](db::Connection& c) { catalog_testing::must(c.exec("DELETE FROM categories")); });
  EXPECT_EQ(text(list_categories(*state)), "[]");
  EXPECT_EQ(text(list_projects(*state)), "[]");
  EXPECT_EQ(text(list_clients(*state)), "[]");

  projects::NewClient c;
  c.name = "Acme";
  const auto created = create_client(*state, c, 5);
  ASSERT_TRUE(created.has_value()) << created.error().message;
  EXPECT_EQ(text(delete_client(*state, created->id, 6)), "null");
  EXPECT_EQ(text(list_clients(*state)), "[]");
  // An id that names no client is an error, not a silent success.
  EXPECT_EQ(text(delete_client(*state, "nope", 6)), "error: Query returned no rows");
  c.name = " ";
  EXPECT_EQ(text(create_client(*state, c, 5)), "error: A client needs a name");
}

TEST_F(CatalogServicesTest, CreateRepliesWithTheStoredRecord) {
  // Only name and color are given, so the status, budget and billable values checked below are
  // defaults filled in on creation.
  const auto payload = json::from_text<projects::NewProject>(R"({"name":"Site","color":"#52b788"})");
  ASSERT_TRUE(payload.has_value());
  const auto created = create_project(*state, *payload, 42);
  ASSERT_TRUE(created.has_value()) << created.error().message;
  const auto reply = to_json(*created);
  EXPECT_EQ(reply["status"], "active");
  EXPECT_EQ(reply["budgetKind"], "none");
  EXPECT_EQ(reply["budgetPeriod"], "total");
  EXPECT_EQ(reply["billableDefault"], false);
  EXPECT_EQ(reply["createdAt"], 42);
  const auto list = list_projects(*state);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(to_json((*list)[0]), reply);
}

TEST_F(CatalogServicesTest, DiscoverDismissAndDiscoverAgain) {
  on_store([](db::Connection& c) {
    // Three adjoining ten-minute segments, 0 to 1,800,000 ms, which add up to the candidate's "ms"
    // below.
    for (int i = 0; i < 3; ++i) {
      catalog_testing::insert_segment(
          c, catalog_testing::SegmentRow{.app = "Code",
                                         .title = "notes.txt - acme - Visual Studio Code",
                                         .started_at = i * 600'000,
                                         .ended_at = (i + 1) * 600'000});
    }
  });
  EXPECT_EQ(text(discover_projects(*state, 0)),
            R"([{"key":"acme","name":"acme","ms":1800000,"evidence":["acme"]}])");
  // A start beyond the signed range must count as the far future. Wrapped to a signed -1 it would
  // lie before every segment and find acme again.
  EXPECT_EQ(text(discover_projects(*state, UINT64_MAX)), "[]");

  // "b" is dismissed twice and matches no candidate, yet each call succeeds and the setting holds
  // it once.
  EXPECT_EQ(text(dismiss_project_suggestion(*state, "b")), "null");
  EXPECT_EQ(text(dismiss_project_suggestion(*state, "acme")), "null");
  EXPECT_EQ(text(dismiss_project_suggestion(*state, "b")), "null");
  on_store([](db::Connection& c) {
    EXPECT_EQ(activity::read_setting(c, activity::kDismissedSuggestionsKey), R"(["acme","b"])");
  });
  EXPECT_EQ(text(discover_projects(*state, 0)), "[]");
}

TEST_F(CatalogServicesTest, ToolReadersReplyInTheirShapes) {
  EXPECT_EQ(text(project_stats(*state, 0, UINT64_MAX, 0)), "[]");
  // An unknown project id gives an empty list here, unlike the failing delete of an unknown
  // client.
  EXPECT_EQ(text(project_rules(*state, "unknown")), "[]");
  EXPECT_EQ(text(preview_project_hints(*state, "  ", 0)), R"({"hints":[],"totalMs":0})");
  EXPECT_EQ(text(import_projects_csv(*state, "name\nA\n", 1)),
            R"({"created":1,"clientsCreated":0,"skipped":[]})");
  // Text without even a header line fails the call instead of reporting zero created.
  EXPECT_EQ(text(import_projects_csv(*state, "", 1)), "error: The file is empty.");
}

}  // namespace
}  // namespace services
