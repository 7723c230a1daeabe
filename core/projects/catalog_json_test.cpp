/*
 * Pins the JSON text of the records, the reading of payloads and the behaviour of the categories
 * store. The serializer cases compare whole dumped strings, so a moved, renamed or missing key
 * fails them. The payload cases parse raw text and then look at which optionals are engaged. The
 * store cases run on a TestDb whose categories table is emptied first, and pass fixed times so
 * that timestamps can be compared exactly.
 */
#include "projects/catalog_json.h"

#include <gtest/gtest.h>

#include "projects/catalog_test_support.h"
#include "projects/categories.h"
#include "projects/project_store.h"
#include "testing/test_db.h"

namespace projects {
namespace {

// Starts from raw text rather than a built value, so a case can hold input such as an object with
// the same key twice.
template <class T>
json::Result<T> read(std::string_view text) {
  return json::from_text<T>(text);
}

// Fields left unset here also pin the defaults of the struct: countsAsWork is expected as true
// although the test never assigns it.
TEST(CatalogJson, CategoryWritesEveryKeyInOrderWithNulls) {
  Category c;
  c.id = "c1";
  c.name = "Deep work";
  c.color = "#75a4e5";
  c.sort = -2;
  c.created_at = 5;
  c.updated_at = 6;
  EXPECT_EQ(commands::serialize_category(c).dump(),
            R"({"id":"c1","name":"Deep work","color":"#75a4e5","description":null,"aiPrompt":null,)"
            R"("billableDefault":false,"countsAsWork":true,"archived":false,"sort":-2,"createdAt":5,)"
            R"("updatedAt":6,"deletedAt":null})");
}

// The literal 85 lands in a double and must be dumped as 85.0. The "active", "none" and "total" in
// the expected text come from the defaults of Project, since the test sets none of them.
TEST(CatalogJson, ProjectAndClientKeyOrder) {
  Project p;
  p.id = "p1";
  p.name = "Site";
  p.color = "#56c2b1";
  p.hourly_rate = 85;
  p.budget_value = 12.5;
  EXPECT_EQ(
      commands::serialize_project(p).dump(),
      R"({"id":"p1","clientId":null,"name":"Site","color":"#56c2b1","description":null,"aiHints":null,)"
      R"("status":"active","dueDate":null,"budgetKind":"none","budgetValue":12.5,"budgetPeriod":"total",)"
      R"("billableDefault":false,"hourlyRate":85.0,"createdAt":0,"updatedAt":0,"deletedAt":null})");
  Client c;
  c.id = "k1";
  c.name = "Acme";
  c.archived_at = 9;
  EXPECT_EQ(commands::serialize_client(c).dump(),
            R"({"id":"k1","name":"Acme","email":null,"address":null,"defaultRate":null,"currency":null,)"
            R"("notes":null,"archivedAt":9,"createdAt":0,"updatedAt":0,"deletedAt":null})");
}

TEST(CatalogJson, RespondPassesTheStoreErrorUnchanged) {
  const util::Result<Client, std::string> failed = std::unexpected(std::string("A client needs a name"));
  EXPECT_EQ(commands::respond_client(failed).error(), "A client needs a name");
}

TEST(CatalogJson, StoredIntegerRateReadsAsNumber) {
  testing_support::TestDb db;
  NewProject n;
  n.name = "Site";
  n.color = "#fff";
  const Project p = create_project(db.conn(), n, 1).value();
  // Writes an integer literal by direct SQL, past the double that the store would bind. The read
  // must give 85.0 whether SQLite holds the value as an integer or as a real.
  catalog_testing::must(db.conn().execute("UPDATE projects SET hourly_rate = 85 WHERE id = ?1", p.id));
  const auto stored = get_project(db.conn(), p.id);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(stored->hourly_rate, 85.0);
  EXPECT_EQ(commands::serialize_project(*stored)["hourlyRate"], 85.0);
}

TEST(CatalogPayloads, NewProjectDefaultsAndRequiredKeys) {
  const auto minimal = read<NewProject>(R"({"name":"Site","color":"#fff","unknown":[1]})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error();
  // The reader leaves status empty instead of filling in a default, so the choice is left to the
  // code that creates the project.
  EXPECT_EQ(minimal->status, std::nullopt);
  EXPECT_EQ(minimal->client_id, std::nullopt);

  EXPECT_EQ(read<NewProject>(R"({"name":"Site"})").error(), "missing field `color`");
  // A repeated key is an error; neither the first nor the last value wins.
  EXPECT_EQ(read<NewProject>(R"({"name":"Site","color":"#fff","name":"x"})").error(),
            "duplicate field `name`");
  EXPECT_FALSE(read<NewProject>(R"({"name":"Site","color":5})").has_value());
  // A fractional due date is refused, not rounded.
  EXPECT_FALSE(read<NewProject>(R"({"name":"Site","color":"#fff","dueDate":1.5})").has_value());

  // 40 has no decimal point yet must be accepted for a double field, and 1700000000000 does not
  // fit in 32 bits, so the due date has to be read as a 64-bit value.
  const auto full = read<NewProject>(
      R"({"name":"S","color":"#fff","clientId":null,"budgetValue":40,"hourlyRate":92.5,"dueDate":1700000000000,)"
      R"("billableDefault":true})");
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(full->client_id, std::nullopt);
  EXPECT_EQ(full->budget_value, 40.0);
  EXPECT_EQ(full->hourly_rate, 92.5);
  EXPECT_EQ(full->due_date, 1700000000000);
  EXPECT_EQ(full->billable_default, true);
}

TEST(CatalogPayloads, PatchNullClearsOnlyWhereItMayClear) {
  const auto project =
      read<UpdateProject>(R"({"clientId":null,"description":null,"name":null,"status":"paused"})");
  ASSERT_TRUE(project.has_value()) << project.error();
  // The expected value is an engaged outer optional around an empty one. Comparing with
  // std::nullopt would instead test for "not given", which is what the name and ai_hints checks
  // below do.
  EXPECT_EQ(project->client_id, Clearable<std::string>(std::in_place, std::nullopt));
  EXPECT_EQ(project->description, Clearable<std::string>(std::in_place, std::nullopt));
  EXPECT_EQ(project->name, std::nullopt);      // null keeps a name
  EXPECT_EQ(project->ai_hints, std::nullopt);  // absent keeps
  EXPECT_EQ(project->status, "paused");

  const auto client = read<UpdateClient>(R"({"email":null,"notes":"n","archived":null})");
  ASSERT_TRUE(client.has_value()) << client.error();
  EXPECT_EQ(client->email, Clearable<std::string>(std::in_place, std::nullopt));
  EXPECT_EQ(client->notes, Clearable<std::string>(std::in_place, "n"));
  EXPECT_EQ(client->address, std::nullopt);
  EXPECT_EQ(client->archived, std::nullopt);

  // The same null that clears a project's description leaves a category's alone, while the empty
  // prompt arrives as an engaged empty string.
  const auto category = read<UpdateCategory>(R"({"description":null,"aiPrompt":""})");
  ASSERT_TRUE(category.has_value()) << category.error();
  EXPECT_EQ(category->description, std::nullopt);
  EXPECT_EQ(category->ai_prompt, "");
}

TEST(CatalogPayloads, RecordsReadFromArraysInFieldOrder) {
  // Two elements for six fields: the first two are taken by position, and the missing tail counts
  // as not given.
  const auto c = read<NewClient>(R"(["Acme","a@acme.test"])");
  ASSERT_TRUE(c.has_value()) << c.error();
  EXPECT_EQ(c->name, "Acme");
  EXPECT_EQ(c->email, "a@acme.test");
  EXPECT_EQ(read<NewCategory>(R"({"color":"#fff"})").error(), "missing field `name`");
}

class CategoriesTest : public ::testing::Test {
 protected:
  // The cases compare complete lists and counts, so a row already present in a new database would
  // break them.
  void SetUp() override { catalog_testing::must(db_.conn().exec("DELETE FROM categories")); }
  // value() throws if the store returns an error, which ends the test at once. The fixed time 7 is
  // what the created_at check relies on.
  Category create(std::string name, std::optional<std::int64_t> sort = std::nullopt) {
    NewCategory n;
    n.name = std::move(name);
    n.color = "#75a4e5";
    n.sort = sort;
    return create_category(db_.conn(), n, 7).value();
  }
  testing_support::TestDb db_;
};

TEST_F(CategoriesTest, CreateFillsDefaults) {
  const Category c = create("Email");
  EXPECT_FALSE(c.billable_default);
  EXPECT_TRUE(c.counts_as_work);
  EXPECT_FALSE(c.archived);
  EXPECT_EQ(c.sort, 0);
  EXPECT_EQ(c.created_at, 7);
  // create_category returns a record built in memory, so comparing it with the row read back shows
  // that the two agree in every compared field.
  EXPECT_EQ(get_category(db_.conn(), c.id).value(), c);
}

// zulu leads through its sort of -1, and the tie at 0 falls to the name, where "A" (65) precedes
// "b" (98). The row named gone has the lowest sort, so it would come first if deleted rows were
// not filtered out.
TEST_F(CategoriesTest, ListsBySortThenByteWiseName) {
  create("beta", 0);
  create("Alpha", 0);
  create("zulu", -1);
  create("gone", -5);
  catalog_testing::must(db_.conn().exec("UPDATE categories SET deleted_at = 1 WHERE name = 'gone'"));
  std::vector<std::string> names;
  const auto list = list_categories(db_.conn());
  ASSERT_TRUE(list.has_value()) << list.error();
  for (const auto& c : *list) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"zulu", "Alpha", "beta"}));
}

TEST_F(CategoriesTest, PatchNeverClearsAndArchivedStaysListed) {
  NewCategory n;
  n.name = "Email";
  n.color = "#fff";
  n.description = "inbox";
  n.ai_prompt = "mail apps";
  const Category c = create_category(db_.conn(), n, 1).value();

  // Description is left out and must survive, while the empty prompt must be stored as empty text
  // and not as null.
  UpdateCategory patch;
  patch.ai_prompt = "";
  patch.archived = true;
  const auto changed = update_category(db_.conn(), c.id, patch, 9);
  ASSERT_TRUE(changed.has_value()) << changed.error();
  const Category stored = get_category(db_.conn(), c.id).value();
  EXPECT_EQ(stored, *changed);
  EXPECT_EQ(stored.description, "inbox");
  EXPECT_EQ(stored.ai_prompt, "");
  EXPECT_TRUE(stored.archived);
  EXPECT_EQ(stored.updated_at, 9);
  EXPECT_EQ(list_categories(db_.conn())->size(), 1u);

  // The error comes from the lookup that update_category makes before it writes.
  EXPECT_EQ(update_category(db_.conn(), "nope", patch, 9).error(), "Query returned no rows");
}

}  // namespace
}  // namespace projects
