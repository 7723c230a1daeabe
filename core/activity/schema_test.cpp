/*
 * Runs plain SQL against test databases and checks what the schema itself enforces, without going
 * through any store code: the guard on invoiced time, the title index that follows `segments`, the
 * constraints, and the link from a break to its segment. Each test fills its own database through
 * `run`, so tests share no rows and may run in any order. Refusals are compared by their whole
 * error text, so rewording a guard message or a CHECK in the schema fails here.
 */
#include "activity/schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/migrations.h"
#include "testing/test_db.h"

namespace {

// Compared for equality with the connection's error, so the guard's text must arrive with nothing
// added before or after it.
constexpr const char* kInvoicedText = "Invoiced time cannot be edited; delete its draft invoice first";

// ASSERT_TRUE returns from this helper only: after a failed statement the calling test is marked
// as failed but goes on to its next line.
void run(db::Connection& conn, const std::string& sql) {
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error();
}

// An invoiced entry on project p-live, and one on the soft-deleted p-gone.
void add_invoiced_entries(db::Connection& c) {
  // 'live' and 'free' differ only in `invoice_id`, so a different outcome for the two comes from
  // the invoice alone.
  run(c, R"sql(
    INSERT INTO projects (id, name, color, created_at, updated_at, deleted_at) VALUES
      ('p-live', 'Live', '#000000', 0, 0, NULL), ('p-gone', 'Gone', '#000000', 0, 0, 5);
    INSERT INTO time_entries (id, started_at, ended_at, description, project_id, category_id,
                              invoice_id, created_at, updated_at) VALUES
      ('live', 0, 1000, 'work', 'p-live', 'c1', 'inv', 0, 0),
      ('gone', 0, 1000, 'work', 'p-gone', 'c1', 'inv', 0, 0),
      ('free', 0, 1000, 'work', 'p-live', 'c1', NULL, 0, 0);
  )sql");
}

// One update, run alone on the rows of `add_invoiced_entries`, and whether the guard must stop it.
struct GuardCase {
  const char* update;
  bool refused;
};

// The guard looks at values, not at the columns named: writing 'work' over 'work' passes. The
// project of an invoiced entry may be cleared only if that project is soft-deleted, so NULL passes
// for 'gone' and is refused for 'live', and 'gone' still cannot move to 'p-live'. Category,
// origin, approver, source and `updated_at` stay editable. Clearing `invoice_id` is allowed too,
// or an entry could not be released from its invoice.
const std::vector<GuardCase> kGuardCases = {
    {"UPDATE time_entries SET description = 'other' WHERE id = 'live'", true},
    {"UPDATE time_entries SET description = 'work' WHERE id = 'live'", false},
    {"UPDATE time_entries SET started_at = 1 WHERE id = 'live'", true},
    {"UPDATE time_entries SET ended_at = 2000 WHERE id = 'live'", true},
    {"UPDATE time_entries SET status = 'approved' WHERE id = 'live'", true},
    {"UPDATE time_entries SET billable = 1 WHERE id = 'live'", true},
    {"UPDATE time_entries SET deleted_at = 9 WHERE id = 'live'", true},
    {"UPDATE time_entries SET project_id = 'p-gone' WHERE id = 'live'", true},
    {"UPDATE time_entries SET project_id = NULL WHERE id = 'live'", true},
    {"UPDATE time_entries SET project_id = NULL WHERE id = 'gone'", false},
    {"UPDATE time_entries SET project_id = 'p-live' WHERE id = 'gone'", true},
    {"UPDATE time_entries SET category_id = 'c2', description_origin = 'user', "
     "approved_by = 'me', source = 'manual', updated_at = 7 WHERE id = 'live'",
     false},
    {"UPDATE time_entries SET invoice_id = NULL WHERE id = 'live'", false},
    {"UPDATE time_entries SET description = 'x', status = 'approved', deleted_at = 1 "
     "WHERE id = 'free'",
     false},
};

TEST(Schema, InvoicedTimeIsGuarded) {
  for (const auto& tc : kGuardCases) {
    SCOPED_TRACE(tc.update);
    // A new database for each case: an accepted update, such as the one that clears `invoice_id`,
    // would otherwise lift the guard from 'live' for the cases after it.
    testing_support::TestDb db;
    add_invoiced_entries(db.conn());
    auto r = db.conn().exec(tc.update);
    if (tc.refused) {
      // Must be an ASSERT: the next line reads the error, which exists only if the update failed.
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), kInvoicedText);
    } else {
      EXPECT_TRUE(r) << r.error();
    }
  }
}

// Stops the migrations at 2, where even the soft-deleted project cannot be cleared, then runs the
// remaining ones over the same rows. This shows that a database already in use gets the relaxed
// guard, not just a newly created one.
TEST(Schema, FirstFormOfTheGuardRefusedClearingADeletedProject) {
  testing_support::TempDir dir;
  auto c = testing_support::migrated_test_db(dir.file("activity.db"), 2);
  add_invoiced_entries(c);
  auto r = c.exec("UPDATE time_entries SET project_id = NULL WHERE id = 'gone'");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), kInvoicedText);
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_TRUE(c.exec("UPDATE time_entries SET project_id = NULL WHERE id = 'gone'"));
}

// Returns the ids of the matching segments in ascending order, since the index shares its rowid
// with `segments`. The double quotes make the needle one FTS5 phrase, so '.' and '#' are matched
// as text instead of being parsed as query syntax; a needle must not contain a double quote
// itself.
std::vector<std::int64_t> title_matches(db::Connection& c, const std::string& needle) {
  std::vector<std::int64_t> ids;
  // A trigram phrase query: any substring of three or more characters.
  auto st = c.query(R"sql(SELECT rowid FROM segments_fts WHERE segments_fts MATCH ?1 ORDER BY rowid)sql",
                    "\"" + needle + "\"");
  // EXPECT, because ASSERT needs a function that returns void; the loop condition therefore tests
  // `st` again before stepping.
  EXPECT_TRUE(st) << st.error();
  while (st && st->step().value_or(false)) ids.push_back(st->get_int64(0));
  return ids;
}

// Follows the index through an insert, a title change, an update of other columns and a delete,
// searching after each one.
TEST(Schema, TitleIndexFollowsSegments) {
  testing_support::TestDb db;
  auto& c = db.conn();
  run(c, R"sql(
    INSERT INTO segments (id, app, title, kind, started_at) VALUES
      (1, 'Editor', 'migrations.cpp — hourlark', 'activity', 0),
      (2, 'Browser', 'Pull request #42: Fix rollups', 'activity', 0),
      (3, 'Mail', '', 'activity', 0);
  )sql");
  // The needle starts inside a word and runs across the dot, which an index of whole words would
  // not find.
  EXPECT_EQ(title_matches(c, "ations.c"), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(title_matches(c, "request #4"), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(title_matches(c, "ROLLUP"), (std::vector<std::int64_t>{2}));  // case-insensitive
  // Substring LIKE is answered from the same index.
  auto like = c.query_value<std::int64_t>("SELECT count(*) FROM segments_fts WHERE title LIKE '%hourl%'");
  EXPECT_EQ(like.value(), 1);

  run(c, "UPDATE segments SET title = 'Inbox (3)' WHERE id = 2");
  // The old title must be gone as well: an update that only added the new text would still find
  // row 2 under 'request'.
  EXPECT_EQ(title_matches(c, "request"), std::vector<std::int64_t>{});
  EXPECT_EQ(title_matches(c, "Inbox"), (std::vector<std::int64_t>{2}));
  run(c, "UPDATE segments SET ended_at = 10, entry_id = 'e' WHERE id = 2");  // not the title
  EXPECT_EQ(title_matches(c, "Inbox"), (std::vector<std::int64_t>{2}));

  // A deleted row must leave the index too. The integrity check that ends the test passes 1 as
  // `rank`, which makes FTS5 compare the index with the content table and not only with itself.
  run(c, "DELETE FROM segments WHERE id = 1");
  EXPECT_EQ(title_matches(c, "ations.c"), std::vector<std::int64_t>{});
  // The external-content index still agrees with its table.
  run(c, "INSERT INTO segments_fts(segments_fts, rank) VALUES ('integrity-check', 1)");
}

// Each statement breaks one rule against the rows inserted below, and the error names the rule
// that caught it.
TEST(Schema, ConstraintsRefuseBadRows) {
  struct Case {
    const char* sql;
    const char* error;
  };
  // 'a2' repeats the identifier of 'a1', 'j2' the entry and kind of 'j1', and 'l2' the entry of
  // 'l1'. The manual lines leave `entry_id` NULL, which UNIQUE does not count as a repeat, so they
  // reach the rule they are meant for. SQLite quotes the CHECK expression in its message but names
  // no column for a foreign key.
  const std::vector<Case> cases = {
      {"INSERT INTO apps (id, kind, identifier, display_name, first_seen, last_seen, created_at,"
       " updated_at) VALUES ('a2', 'app', 'com.x', 'X', 0, 0, 0, 0)",
       "UNIQUE constraint failed: apps.identifier"},
      {"INSERT INTO classify_jobs (id, entry_id, kind, next_at, created_at, updated_at)"
       " VALUES ('j2', 'e1', 'classify', 0, 0, 0)",
       "UNIQUE constraint failed: classify_jobs.entry_id, classify_jobs.kind"},
      {"INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, description,"
       " quantity_hundredths, rate_cents, amount_cents) VALUES ('l2', 'i1', 1, 'time', 'e1', 'd',"
       " 1, 1, 1)",
       "UNIQUE constraint failed: invoice_lines.entry_id"},
      {"INSERT INTO invoice_lines (id, invoice_id, position, kind, description,"
       " quantity_hundredths, rate_cents, amount_cents) VALUES ('l3', 'nope', 0, 'manual', 'd',"
       " 1, 1, 1)",
       "FOREIGN KEY constraint failed"},
      {"INSERT INTO invoice_lines (id, invoice_id, position, kind, description,"
       " quantity_hundredths, rate_cents, amount_cents) VALUES ('l4', 'i1', 0, 'expense', 'd',"
       " 1, 1, 1)",
       "CHECK constraint failed: kind IN ('time', 'retainer', 'manual')"},
      {"INSERT INTO invoice_profile (id) VALUES (2)", "CHECK constraint failed: id = 1"},
      {"UPDATE invoices SET status = 'sent' WHERE id = 'i1'",
       "CHECK constraint failed: status IN ('draft', 'open', 'paid', 'void')"},
  };
  // One database serves all cases, because a refused statement leaves no change behind for the
  // next one.
  testing_support::TestDb db;
  auto& c = db.conn();
  // 'j1' and 'j3' share an entry but not a kind, and both must be accepted: the pair is unique,
  // not the entry alone.
  run(c, R"sql(
    INSERT INTO apps (id, kind, identifier, display_name, first_seen, last_seen, created_at,
                      updated_at) VALUES ('a1', 'app', 'com.x', 'X', 0, 0, 0, 0);
    INSERT INTO classify_jobs (id, entry_id, kind, next_at, created_at, updated_at)
    VALUES ('j1', 'e1', 'classify', 0, 0, 0), ('j3', 'e1', 'embed', 0, 0, 0);
    INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
    VALUES ('i1', 'c', 'C', 'USD', 'draft', 0, 0);
    INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, description,
                               quantity_hundredths, rate_cents, amount_cents)
    VALUES ('l1', 'i1', 0, 'time', 'e1', 'd', 1, 1, 1);
  )sql");
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.sql);
    auto r = c.exec(tc.sql);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), tc.error);
  }
}

// The delete must succeed although 'b1' still points at segment 7, and the break must outlive it
// with an empty link.
TEST(Schema, DeletingABreakSegmentClearsTheBreakLink) {
  testing_support::TestDb db;
  auto& c = db.conn();
  run(c, R"sql(
    INSERT INTO segments (id, app, title, kind, started_at, ended_at)
    VALUES (7, 'Break', '', 'break', 0, 10);
    INSERT INTO breaks (id, source, planned_ms, status, segment_id, created_at, updated_at)
    VALUES ('b1', 'manual', 300000, 'done', 7, 0, 0);
    DELETE FROM segments WHERE id = 7;
  )sql");
  auto link = c.query_value<std::optional<std::int64_t>>("SELECT segment_id FROM breaks");
  // The outer result says whether the query worked, the inner optional whether the column holds a
  // value; a cleared link is a good result around an empty optional.
  ASSERT_TRUE(link);
  EXPECT_FALSE(*link);
}

TEST(Schema, StopwatchTablesAreCreatedOnceAndKept) {
  testing_support::TestDb db;
  auto& c = db.conn();
  // These inserts come before the call under test, so the tables already exist and hold rows when
  // it runs.
  run(c,
      "INSERT INTO timers (id, label, accumulated_ms, created_at) VALUES ('t1', 'x', 5, 0);"
      "INSERT INTO settings (key, value) VALUES ('timer_next_id', '2')");
  ASSERT_TRUE(activity::create_stopwatch_tables(c));
  EXPECT_EQ(c.query_value<std::int64_t>("SELECT count(*) FROM timers").value(), 1);
  EXPECT_EQ(c.query_value<std::string>("SELECT value FROM settings").value(), "2");
}

}  // namespace
