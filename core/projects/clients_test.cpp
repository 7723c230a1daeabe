/*
 * Exercises the clients store on a TestDb: name checks, listing order, the three patch outcomes,
 * archiving and deletion. Each step passes its own small time value, so a stored timestamp tells
 * which call wrote it last. Most cases read the row back instead of trusting the returned record,
 * and the deletion cases also create projects and invoices to check what happens around the
 * client.
 */
#include "projects/clients.h"

#include <gtest/gtest.h>

#include "projects/catalog_test_support.h"
#include "projects/project_store.h"
#include "testing/test_db.h"

namespace projects {
namespace {

using catalog_testing::insert_invoice;

NewClient named(std::string name) {
  NewClient c;
  c.name = std::move(name);
  return c;
}

class ClientsTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }
  // A failure is recorded and an empty Client returned, so the helper doesn't throw on a failed
  // create. The default time of 100 is what later checks compare against.
  Client create(std::string name, std::int64_t now = 100) {
    auto c = create_client(conn(), named(std::move(name)), now);
    EXPECT_TRUE(c.has_value()) << c.error();
    return c.value_or(Client{});
  }
  testing_support::TestDb db_;
};

TEST_F(ClientsTest, NameIsTrimmedAndRequired) {
  for (const char* blank : {"", "   ", "\t\u3000\n"}) {
    EXPECT_EQ(create_client(conn(), named(blank), 1).error(), "A client needs a name") << blank;
  }
  EXPECT_TRUE(list_clients(conn())->empty());

  const Client c = create("  Acme Corp \n");
  EXPECT_EQ(c.name, "Acme Corp");
  EXPECT_EQ(get_client(conn(), c.id)->name, "Acme Corp");

  UpdateClient blank_name;
  blank_name.name = " ";
  EXPECT_EQ(update_client(conn(), c.id, blank_name, 2).error(), "A client needs a name");
  // Still the creation time: had the refused update written anything, this would be 2.
  EXPECT_EQ(get_client(conn(), c.id)->updated_at, 100);
}

TEST_F(ClientsTest, ListsByNameInByteOrderWithoutDeleted) {
  create("acme");
  create("Zeta");
  const Client gone = create("Beta");
  ASSERT_TRUE(delete_client(conn(), gone.id, 5).has_value());
  const auto list = list_clients(conn());
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->size(), 2u);
  // "Z" (90) sorts before "a" (97) in byte order; an order that ignores case would put acme first.
  EXPECT_EQ((*list)[0].name, "Zeta");
  EXPECT_EQ((*list)[1].name, "acme");
}

TEST_F(ClientsTest, PatchKeepsClearsOrReplaces) {
  NewClient n = named("Acme");
  n.email = "a@acme.test";
  n.notes = "net 30";
  n.default_rate = 90;
  const Client c = create_client(conn(), n, 1).value();

  UpdateClient keep;  // nothing given
  auto kept = update_client(conn(), c.id, keep, 2);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  EXPECT_EQ(kept->notes, "net 30");
  // An empty patch changes no field but still moves the update time.
  EXPECT_EQ(kept->updated_at, 2);

  UpdateClient clear;
  // emplace(std::nullopt) engages the outer optional around an empty value, which means clear.
  // Assigning std::nullopt would leave the outer one empty, which means keep.
  clear.email.emplace(std::nullopt);
  clear.notes.emplace(std::nullopt);
  clear.default_rate.emplace(120.5);
  ASSERT_TRUE(update_client(conn(), c.id, clear, 3).has_value());
  const Client stored = get_client(conn(), c.id).value();
  EXPECT_EQ(stored.email, std::nullopt);
  EXPECT_EQ(stored.notes, std::nullopt);
  EXPECT_EQ(stored.default_rate, 120.5);
  EXPECT_EQ(stored.updated_at, 3);
}

TEST_F(ClientsTest, ArchivingKeepsTheFirstTimeAndStaysListed) {
  const Client c = create("Acme");
  UpdateClient archive;
  archive.archived = true;
  ASSERT_TRUE(update_client(conn(), c.id, archive, 10).has_value());
  // The repeat at 20 must not replace the time set at 10.
  ASSERT_TRUE(update_client(conn(), c.id, archive, 20).has_value());
  EXPECT_EQ(get_client(conn(), c.id)->archived_at, 10);
  EXPECT_EQ(list_clients(conn())->size(), 1u);

  UpdateClient restore;
  restore.archived = false;
  ASSERT_TRUE(update_client(conn(), c.id, restore, 30).has_value());
  EXPECT_EQ(get_client(conn(), c.id)->archived_at, std::nullopt);
}

TEST_F(ClientsTest, DeleteRefusedWhileAnyInvoiceNamesTheClient) {
  const Client c = create("Acme");
  NewProject p;
  p.name = "Site";
  p.color = "#75a4e5";
  p.client_id = c.id;
  const Project project = create_project(conn(), p, 1).value();
  // Uses a void invoice to show that the status makes no difference to the refusal.
  insert_invoice(conn(), "inv-1", c.id, "void");

  EXPECT_EQ(delete_client(conn(), c.id, 50).error(),
            "Acme: has invoices, so it can't be deleted. Archive it instead.");
  EXPECT_EQ(get_project(conn(), project.id)->client_id, c.id);
  EXPECT_EQ(get_client(conn(), c.id)->deleted_at, std::nullopt);
  // The refusal returns from inside an open transaction; being back in autocommit shows that it
  // was ended and the connection can be used again.
  EXPECT_TRUE(conn().autocommit());
}

TEST_F(ClientsTest, DeleteDetachesProjectsAndStillLoadsById) {
  const Client c = create("Acme");
  NewProject p;
  p.name = "Site";
  p.color = "#75a4e5";
  p.client_id = c.id;
  const Project live = create_project(conn(), p, 1).value();
  // Reuses p with the same client_id, so both projects belong to the client; the second is then
  // marked deleted to show that deleted projects are detached as well.
  p.name = "Old";
  const Project old = create_project(conn(), p, 1).value();
  catalog_testing::must(conn().execute("UPDATE projects SET deleted_at = 2 WHERE id = ?1", old.id));

  ASSERT_TRUE(delete_client(conn(), c.id, 50).has_value());
  for (const auto& id : {live.id, old.id}) {
    const Project stored = get_project(conn(), id).value();
    EXPECT_EQ(stored.client_id, std::nullopt);
    EXPECT_EQ(stored.updated_at, 50);
  }
  EXPECT_TRUE(list_clients(conn())->empty());
  EXPECT_EQ(get_client(conn(), c.id)->deleted_at, 50);
}

TEST_F(ClientsTest, UnknownIdHasNoRow) {
  EXPECT_EQ(update_client(conn(), "nope", UpdateClient{}, 1).error(), "Query returned no rows");
  EXPECT_EQ(delete_client(conn(), "nope", 1).error(), "Query returned no rows");
}

TEST_F(ClientsTest, WrongStoredTypeFailsTheRead) {
  const Client c = create("Acme");
  // SQLite keeps text that isn't a number even in a numeric column, unless the table is STRICT, so
  // this puts a value in the row that the reader can't take as a rate.
  catalog_testing::must(conn().execute("UPDATE clients SET default_rate = 'lots' WHERE id = ?1", c.id));
  EXPECT_FALSE(get_client(conn(), c.id).has_value());
  // The single bad row makes the whole listing fail.
  EXPECT_FALSE(list_clients(conn()).has_value());
}

}  // namespace
}  // namespace projects
