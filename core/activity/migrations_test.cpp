/*
 * Drives database files through schema steps 1 to 10 and checks the tables, rows and errors that
 * come out. A typical test opens a file in its own temporary directory, brings it to an older
 * version with `at_version`, adds old-form rows with `run`, calls `activity::migrate` and reads
 * the result back through `strings`, `text` and `number`. Order matters there: old-form rows fit
 * only the version they were written for, so they go in before the walk continues.
 * `MigrationOptions` lets a test watch or break a step from inside, or stop the walk at a chosen
 * version.
 */
#include "activity/migrations.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "activity/schema.h"
#include "testing/temp_dir.h"
#include "testing/test_db.h"

namespace {

using testing_support::TempDir;

// Reads the first column only, with NULL spelled out so that a whole result compares against one
// list. A query that fails to prepare records a failure and gives an empty list; an error while
// stepping ends the loop just as the last row does.
std::vector<std::string> strings(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> out;
  auto st = conn.query(sql);
  EXPECT_TRUE(st) << st.error();
  while (st && st->step().value_or(false)) out.push_back(st->is_null(0) ? "NULL" : st->get_text(0));
  return out;
}

// The result wraps an optional: the outer level is the query's success, the inner one tells NULL
// from text. Both a failed query and a NULL come back as "NULL", but only the failure is recorded.
std::string text(db::Connection& conn, const std::string& sql) {
  auto v = conn.query_value<std::optional<std::string>>(sql);
  EXPECT_TRUE(v) << sql << ": " << v.error();
  return v && *v ? **v : "NULL";
}

// A failed query gives -1, a value no count(*) can have, so the comparison that follows fails too.
std::int64_t number(db::Connection& conn, const std::string& sql) {
  auto v = conn.query_value<std::int64_t>(sql);
  EXPECT_TRUE(v) << sql << ": " << v.error();
  return v.value_or(-1);
}

// Returns void because ASSERT_TRUE needs that. The assertion leaves only this helper, so the
// calling test goes on after a failed statement, with the failure recorded.
void run(db::Connection& conn, const std::string& sql) {
  auto r = conn.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error();
}

// A file brought to `version` by the real steps, ready for old-form data.
db::Connection at_version(const TempDir& dir, int version) {
  return testing_support::migrated_test_db(dir.file("activity.db"), version);
}

TEST(Migrations, NewFileGetsWholeSchemaAndDefaultCategories) {
  TempDir dir;
  db::Connection c = at_version(dir, activity::kSchemaVersion);
  EXPECT_EQ(activity::schema_version(c).value(), 10);

  // The list is exact, so a step that adds or drops a table must change it. The `segments_fts_*`
  // names are the tables SQLite's full-text module keeps for `segments_fts`, and `sqlite_sequence`
  // is the one SQLite adds for AUTOINCREMENT; no step needs to name them.
  const std::vector<std::string> tables = {"apps",
                                           "breaks",
                                           "categories",
                                           "classify_jobs",
                                           "clients",
                                           "daily_rollups",
                                           "energy_samples",
                                           "entry_embeddings",
                                           "entry_events",
                                           "invoice_lines",
                                           "invoice_profile",
                                           "invoice_sequences",
                                           "invoices",
                                           "model_artifacts",
                                           "projects",
                                           "rules",
                                           "segments",
                                           "segments_fts",
                                           "segments_fts_config",
                                           "segments_fts_data",
                                           "segments_fts_docsize",
                                           "segments_fts_idx",
                                           "settings",
                                           "sqlite_sequence",
                                           "suggestions",
                                           "time_entries",
                                           "timers"};
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), tables);
  // Exact as well: the triggers that `ensure_report_tracking` adds live outside the versioned
  // schema and must not appear in a file that was only migrated.
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
            (std::vector<std::string>{"protect_invoiced_time", "segments_fts_delete", "segments_fts_insert",
                                      "segments_fts_update"}));
  // Columns in the order that whole-row copies rely on.
  EXPECT_EQ(strings(c, "SELECT name FROM pragma_table_info('invoices') ORDER BY cid"),
            (std::vector<std::string>{"id",
                                      "client_id",
                                      "client_name",
                                      "client_email",
                                      "client_address",
                                      "currency",
                                      "status",
                                      "number",
                                      "issue_date",
                                      "due_date",
                                      "terms_days",
                                      "subject",
                                      "notes",
                                      "payment_instructions",
                                      "issuer_json",
                                      "total_cents",
                                      "pdf",
                                      "issued_at",
                                      "paid_at",
                                      "created_at",
                                      "updated_at",
                                      "from_name",
                                      "from_address",
                                      "from_email",
                                      "from_phone"}));
  // A new file and one that comes up from version 9 must agree on this count; the test of step 10
  // expects the same 15.
  EXPECT_EQ(strings(c, "SELECT name FROM pragma_table_info('time_entries') ORDER BY cid").size(), 15u);
  EXPECT_EQ(strings(c, "SELECT name FROM pragma_table_info('clients') ORDER BY cid").back(), "notes");
  EXPECT_EQ(number(c, "SELECT count(*) FROM invoice_profile WHERE id = 1"), 1);

  // Columns 8 and 9 are computed: the first is 1 when both timestamps are equal, the second is the
  // length of the id, which is generated and so can be checked only by its form.
  auto st = c.query(R"sql(
    SELECT name, color, description, ai_prompt, billable_default, counts_as_work, archived, sort,
           created_at = updated_at, length(id)
    FROM categories ORDER BY sort)sql");
  ASSERT_TRUE(st);
  const auto& expected = activity::default_categories();
  // Stops here on another count, because the loop below reads one row for each expected category.
  ASSERT_EQ(expected.size(), 11u);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(st->step().value());
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(st->get_text(0), expected[i].name);
    EXPECT_EQ(st->get_text(1), expected[i].color);
    EXPECT_EQ(st->get_text(2), expected[i].description);
    EXPECT_EQ(st->get_text(3), expected[i].ai_prompt);
    EXPECT_EQ(st->get<bool>(4), expected[i].billable);
    EXPECT_EQ(st->get_int64(5), 1);
    EXPECT_EQ(st->get_int64(6), 0);
    // `sort` counts from 1 in list order: the first category has 1, the eleventh 11.
    EXPECT_EQ(st->get_int64(7), static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(st->get_int64(8), 1);
    EXPECT_EQ(st->get_int64(9), 36);
  }
  // The rows must end together with the list; a twelfth category would show up here.
  EXPECT_FALSE(st->step().value());
  // The loop compares the table with the same function that supplies the defaults, so a wrong flag
  // there would pass it. These names are written out to pin the flag independently.
  EXPECT_EQ(strings(c, "SELECT name FROM categories WHERE billable_default = 0 ORDER BY sort"),
            (std::vector<std::string>{"Communication", "Administrative", "Learning"}));
  EXPECT_EQ(number(c, "SELECT count(DISTINCT id) FROM categories"), 11);
}

TEST(Migrations, NewFileHasEveryIndex) {
  TempDir dir;
  db::Connection c = at_version(dir, activity::kSchemaVersion);
  // Each index is rendered as one string, such as "idx_invoices_status ON invoices(status)", so a
  // changed table, column or column order shows in the comparison. Indexes that SQLite makes by
  // itself for UNIQUE and PRIMARY KEY have no SQL text and are left out by the NULL test.
  EXPECT_EQ(strings(c, R"sql(
    SELECT m.name || ' ON ' || m.tbl_name || '(' ||
           (SELECT group_concat(i.name, ', ') FROM pragma_index_info(m.name) i) || ')'
    FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.name)sql"),
            (std::vector<std::string>{
                "breaks_due_at ON breaks(due_at)",
                "breaks_started_at ON breaks(started_at)",
                "idx_classify_jobs_state ON classify_jobs(state, next_at)",
                "idx_energy_samples_sampled_at ON energy_samples(sampled_at)",
                "idx_entry_events_entry_id ON entry_events(entry_id)",
                "idx_invoice_lines_invoice ON invoice_lines(invoice_id, position)",
                "idx_invoices_status ON invoices(status)",
                "idx_model_artifacts_kind ON model_artifacts(kind, active, trained_at)",
                "idx_rules_project ON rules(project_id)",
                "idx_segments_ended_at ON segments(ended_at)",
                "idx_segments_entry_id ON segments(entry_id)",
                "idx_segments_started_at ON segments(started_at)",
                "idx_suggestions_created_at ON suggestions(created_at)",
                "idx_suggestions_entry ON suggestions(entry_id, field, created_at)",
                "idx_time_entries_project ON time_entries(project_id, started_at)",
                "idx_time_entries_started_at ON time_entries(started_at)",
                "idx_time_entries_status ON time_entries(status)",
            }));
}

TEST(Migrations, EachStepIsOneTransactionThatSetsItsVersionLast) {
  TempDir dir;
  // Opened directly and not through `at_version`, so that the hook sees every step from version 0
  // on.
  auto c = db::Connection::open(dir.file("activity.db")).value();
  std::vector<std::string> seen;
  activity::MigrationOptions options;
  options.inside_step = [&seen](db::Connection& conn, int step) -> db::Result<void> {
    // Just before the version is set: inside the step's own transaction,
    // with the version still that of the previous step.
    seen.push_back(fmt::format("{}:{}:{}", step, conn.autocommit() ? "autocommit" : "in transaction",
                               activity::schema_version(conn).value()));
    return {};
  };
  ASSERT_TRUE(activity::migrate(c, options));
  std::vector<std::string> expected;
  // Step 3, for instance, must report "3:in transaction:2": the file still carries version 2 while
  // the third step is at work, so a crash there leaves a file that runs step 3 again.
  for (int n = 1; n <= 10; ++n) expected.push_back(fmt::format("{}:in transaction:{}", n, n - 1));
  EXPECT_EQ(seen, expected);
  // The last step must have closed its transaction, or later statements would silently join it.
  EXPECT_TRUE(c.autocommit());

  // A file part-way up runs only the steps it lacks.
  TempDir dir2;
  auto at4 = at_version(dir2, 4);
  // The hook holds a reference to this vector, so it is emptied before the same options serve the
  // second file.
  seen.clear();
  ASSERT_TRUE(activity::migrate(at4, options));
  // Skipping four elements leaves steps 5 to 10, beginning with "5:in transaction:4".
  EXPECT_EQ(seen, std::vector<std::string>(expected.begin() + 4, expected.end()));
}

TEST(Migrations, FirstStepKeepsStopwatchTablesThatAreAlreadyThere) {
  // The stopwatch connection creates `timers` and `settings` on its own; a
  // new file that already has them still takes the first step.
  TempDir dir;
  auto c = db::Connection::open(dir.file("activity.db")).value();
  ASSERT_TRUE(activity::create_stopwatch_tables(c));
  // A value to recognise later: if the first step dropped the table or wrote the key anew, the 7
  // would be gone.
  run(c, "INSERT INTO settings (key, value) VALUES ('timer_next_id', '7')");
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(activity::schema_version(c).value(), 10);
  EXPECT_EQ(text(c, "SELECT value FROM settings WHERE key = 'timer_next_id'"), "7");
  EXPECT_EQ(number(c, "SELECT count(*) FROM categories"), 11);
}

TEST(Migrations, SecondRunChangesNothing) {
  TempDir dir;
  db::Connection c = at_version(dir, activity::kSchemaVersion);
  // Makes the file differ from a fresh one. If a second run filled in the defaults again, the
  // missing category would return and the count would be 11.
  run(c, "DELETE FROM categories WHERE name = 'Coding'");
  // Taken after the delete, so only writes by `migrate` can move it. The counter also catches rows
  // rewritten with the values they already had, which comparing contents would miss.
  const auto before = c.total_changes();
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(c.total_changes(), before);
  EXPECT_EQ(number(c, "SELECT count(*) FROM categories"), 10);  // no category restored
  EXPECT_EQ(activity::schema_version(c).value(), 10);
}

// Migrating a current file changes nothing (kelo migrates on every offline
// opening); the query indexes come from their own step, which only the
// desktop program runs.
TEST(Migrations, QueryIndexesComeOnlyFromTheirOwnStep) {
  TempDir dir;
  db::Connection c = at_version(dir, activity::kSchemaVersion);
  const auto indexes =
      "SELECT count(*) FROM sqlite_master WHERE name IN ('idx_time_entries_span', "
      "'idx_time_entries_category_linked', 'idx_time_entries_report')";
  // Kept for two checks: `migrate` must not change the number, and further down it must prove to
  // be 0, so that the three indexes found at the end can come only from `ensure_query_indexes`.
  const auto before = number(c, indexes);
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(number(c, indexes), before);
  // The full category index and the end-only index of an earlier program
  // give way to the new ones.
  run(c, "CREATE INDEX idx_time_entries_category ON time_entries(category_id)");
  run(c, "CREATE INDEX idx_time_entries_ended_at ON time_entries(ended_at)");
  // Called twice because it must also succeed on a file that already has its indexes, and still
  // leave exactly three.
  ASSERT_TRUE(activity::ensure_query_indexes(c));
  ASSERT_TRUE(activity::ensure_query_indexes(c));
  EXPECT_EQ(before, 0);
  EXPECT_EQ(number(c, indexes), 3);
  EXPECT_EQ(number(c,
                   "SELECT count(*) FROM sqlite_master WHERE name IN ('idx_time_entries_category', "
                   "'idx_time_entries_ended_at')"),
            0);
  // Entries that end after a moment, or of one category, are found through
  // them, not by a scan.
  for (const auto& [query, index] :
       {std::pair{"SELECT id FROM time_entries WHERE ended_at >= 5", "idx_time_entries_span"},
        std::pair{"SELECT description FROM time_entries WHERE ended_at >= 5 AND +started_at <= 9",
                  "idx_time_entries_span (ended_at>?)"},
        std::pair{"SELECT id FROM time_entries WHERE category_id = ?1 AND deleted_at IS NULL",
                  "idx_time_entries_category_linked"},
        std::pair{"SELECT sum(ended_at - started_at), sum(billable), project_id FROM time_entries "
                  "WHERE started_at >= 1 AND started_at < 9 AND deleted_at IS NULL GROUP BY project_id",
                  "COVERING INDEX idx_time_entries_report"}}) {
    // EXPLAIN QUERY PLAN only plans the query, so the unbound ?1 does no harm. Each query reads a
    // single table, and the first plan row names the index chosen for it.
    auto plan = c.query(std::string("EXPLAIN QUERY PLAN ") + query).value();
    ASSERT_TRUE(plan.step().value());
    // Column 3 holds the plan's wording. Matching "(ended_at>?)" demands a search on the end time
    // and not a walk through the index; the unary plus in that query keeps `started_at` from being
    // used for the search. "COVERING INDEX" means the report is answered without touching the
    // table's own rows.
    EXPECT_NE(plan.get_text(3).find(index), std::string::npos) << plan.get_text(3);
  }
}

TEST(Migrations, NewerFileIsLeftUnchanged) {
  TempDir dir;
  auto c = db::Connection::open(dir.file("activity.db")).value();
  // Version 12 is above the newest known version, and the file holds nothing but one table that no
  // step knows.
  run(c, "PRAGMA user_version = 12; CREATE TABLE future (x)");
  // A newer file is a success, not an error; the checks below show that neither its version nor
  // its tables were touched.
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(activity::schema_version(c).value(), 12);
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_master"), std::vector<std::string>{"future"});
}

TEST(Migrations, FailingStepRollsBackAndKeepsEarlierSteps) {
  // Covers the first step, where nothing earlier can remain, the last one, and some between.
  for (int failing : {1, 2, 5, 6, 10}) {
    SCOPED_TRACE(failing);
    TempDir dir;
    auto c = db::Connection::open(dir.file("activity.db")).value();
    activity::MigrationOptions options;
    options.inside_step = [failing](db::Connection& conn, int step) -> db::Result<void> {
      if (step != failing) return {};
      // The hook's error takes the place of a failure in the step itself. It comes after the step
      // has done its work, so there is something to roll back.
      return conn.exec("INSERT INTO missing_table VALUES (1)");
    };
    auto r = activity::migrate(c, options);
    ASSERT_FALSE(r);
    // The database's own message must reach the caller without added text.
    EXPECT_EQ(r.error(), "no such table: missing_table");
    // A failure in step 6 leaves version 5, the last step that was committed.
    EXPECT_EQ(activity::schema_version(c).value(), failing - 1);
    EXPECT_TRUE(c.autocommit());
    if (failing == 1) {
      // With step 1 undone the file has no tables at all, so `categories` cannot be queried; for a
      // later step the rows that step 1 committed must still be there.
      EXPECT_EQ(number(c, "SELECT count(*) FROM sqlite_master"), 0);
    } else {
      EXPECT_EQ(number(c, "SELECT count(*) FROM categories"), 11);
    }
    // The next opening resumes at the step that failed.
    ASSERT_TRUE(activity::migrate(c));
    EXPECT_EQ(activity::schema_version(c).value(), 10);
    // Still 11: resuming must not insert the default categories a second time.
    EXPECT_EQ(number(c, "SELECT count(*) FROM categories"), 11);
  }
}

TEST(Migrations, VersionWithoutItsTablesFailsAtFirstStatementNeedingThem) {
  TempDir dir;
  auto c = db::Connection::open(dir.file("activity.db")).value();
  // The version claims that steps 1 to 4 have run, but the file is empty. Steps trust the number
  // and do not look for tables first, so step 5 is the one that stumbles.
  run(c, "PRAGMA user_version = 4");
  auto r = activity::migrate(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no such table: invoices");
  // The failed step rolls back and the version stays 4, so the mismatch is not hidden by a higher
  // number.
  EXPECT_EQ(activity::schema_version(c).value(), 4);
}

TEST(Migrations, Step4ReplacesTwoOldColours) {
  TempDir dir;
  auto c = at_version(dir, 3);
  // The old colours are written by hand to be sure they are present. By the expected project
  // colours, '#e5995c' becomes '#52b788' and '#e7b447' becomes '#707bf0'; the third project has a
  // colour of its own that must survive.
  run(c, R"sql(
    UPDATE categories SET color = '#e5995c' WHERE name = 'Coding';
    UPDATE categories SET color = '#e7b447' WHERE name = 'Research';
    INSERT INTO projects (id, name, color, created_at, updated_at) VALUES
      ('p1', 'A', '#e5995c', 0, 0), ('p2', 'B', '#e7b447', 0, 0), ('p3', 'C', '#123456', 0, 0);
  )sql");
  // Runs on to the newest version, so the expectations also hold that no later step changes these
  // colours.
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(strings(c, "SELECT color FROM categories WHERE sort <= 3 ORDER BY sort"),
            (std::vector<std::string>{"#52b788", "#707bf0", "#52b788"}));
  EXPECT_EQ(strings(c, "SELECT color FROM projects ORDER BY id"),
            (std::vector<std::string>{"#52b788", "#707bf0", "#123456"}));
}

// Local noon of 2024-03-15 in milliseconds.
std::int64_t local_noon_ms() {
  std::tm tm{};
  // `tm_year` counts from 1900 and `tm_mon` from 0, so 2 is March.
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  // Lets `mktime` work out whether daylight saving applies, so noon is right in any time zone.
  // Noon is also far from both midnights, which keeps the calendar day clear.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// Invoices and lines in their first form: a current draft (USD), a sent
// invoice, a draft in another currency and a paid one.
void add_first_form_invoices(db::Connection& c) {
  // One bound time serves all four rows, so the invoices differ only in status and currency, the
  // two things that decide how step 5 treats them.
  auto r = c.execute(R"sql(
    INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
    VALUES ('draft-usd', 'c1', 'Client', 'USD', 'draft', ?1, 5),
           ('sent', 'c1', 'Client', 'USD', 'sent', ?1, 5),
           ('draft-eur', 'c1', 'Client', 'EUR', 'draft', ?1, 5),
           ('paid', 'c1', 'Client', 'USD', 'paid', ?1, 5))sql",
                     local_noon_ms());
  ASSERT_TRUE(r) << r.error();
  // The stored amounts are deliberately unlike what hours times rate would give, so a kept amount
  // can be told from a recomputed one. For 's1', half an hour at 100 would be 5000 cents, yet 4000
  // is stored.
  run(c, R"sql(
    INSERT INTO invoice_lines (entry_id, invoice_id, project_name, description, started_at,
                               ended_at, rate, amount_cents) VALUES
      ('e3', 'draft-usd', 'P', 'half hour', 1000, 1801000, 123.45, 1),
      ('e2', 'draft-usd', 'P', 'tie b', 0, 1818000, 125.5, 2),
      ('e1', 'draft-usd', 'P', 'tie a', 0, 17000, 125.5, 3),
      ('s1', 'sent', 'P', 'sent line', 0, 1800000, 100, 4000),
      ('s2', 'sent', 'P', 'zero', 5, 5, 100, 7),
      ('x1', 'draft-eur', 'P', 'eur line', 0, 3600000, 80, 8000);
    INSERT INTO time_entries (id, started_at, ended_at, description, invoice_id, created_at,
                              updated_at) VALUES
      ('s1', 0, 1800000, 'billed on sent', 'sent', 0, 0),
      ('e1', 0, 17000, 'billed on draft', 'draft-usd', 0, 0);
  )sql");
}

TEST(Migrations, Step5CarriesInvoicesIntoSecondForm) {
  TempDir dir;
  auto c = at_version(dir, 4);
  add_first_form_invoices(c);
  // Stops after step 5, because step 6 deletes the legacy invoices and the `legacy` column that
  // the next checks read.
  activity::MigrationOptions to5;
  to5.target_version = 5;
  ASSERT_TRUE(activity::migrate(c, to5));

  struct Invoice {
    std::string id, status, legacy, issue, due, terms, total;
  };
  // The draft's total is 6173 + 6401 + 126 = 12700, and its due date is the issue date plus 30
  // days. The other three are marked legacy, get no dates or terms, and total their stored
  // amounts, as in 4000 + 7 = 4007; an invoice without lines totals 0. Status 'sent' turns into
  // 'open'.
  const std::vector<Invoice> invoices = {
      // 50 x 12345 -> 6173; 51 x 12550 -> 6401; 1 x 12550 -> 126 (rounded half up).
      {"draft-usd", "draft", "0", "2024-03-15", "2024-04-14", "30", "12700"},
      {"sent", "open", "1", "NULL", "NULL", "NULL", "4007"},
      {"draft-eur", "draft", "1", "NULL", "NULL", "NULL", "8000"},
      {"paid", "paid", "1", "NULL", "NULL", "NULL", "0"},
  };
  for (const auto& inv : invoices) {
    SCOPED_TRACE(inv.id);
    // Joined into one string per invoice. Each nullable column needs `ifnull`, since joining with
    // NULL would make the whole string NULL.
    auto row = strings(c,
                       "SELECT status || '|' || legacy || '|' || ifnull(issue_date, 'NULL') ||"
                       " '|' || ifnull(due_date, 'NULL') || '|' || ifnull(terms_days, 'NULL')"
                       " || '|' || total_cents FROM invoices WHERE id = '" +
                           inv.id + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], inv.status + "|" + inv.legacy + "|" + inv.issue + "|" + inv.due + "|" + inv.terms +
                          "|" + inv.total);
  }

  struct Line {
    std::string entry, invoice;
    int position, hundredths, rate_cents, amount;
  };
  // A hundredth of an hour is 36000 ms. 'e3' lasts 1800000 ms, which is 50; 'e2' lasts 1818000 ms,
  // which is 50.5 and rounds up to 51; 'e1' lasts 17000 ms, which would round to 0 and is raised
  // to 1. Positions count from 0 within each invoice, by start and then by entry id.
  const std::vector<Line> lines = {
      {"e1", "draft-usd", 0, 1, 12550, 126},    // 17 s: at least one hundredth
      {"e2", "draft-usd", 1, 51, 12550, 6401},  // tie on start broken by entry id
      {"e3", "draft-usd", 2, 50, 12345, 6173},
      {"s1", "sent", 0, 50, 10000, 4000},  // not a current draft: amount kept
      {"s2", "sent", 1, 1, 10000, 7},      // zero length: one hundredth
      {"x1", "draft-eur", 0, 100, 8000, 8000},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.entry);
    // Looks lines up by entry, because the first form was filled without line ids. The ids they
    // have now are checked only for form: 32 characters and no capitals.
    auto st = c.query(R"sql(
      SELECT invoice_id, position, kind, unit, quantity_hundredths, rate_cents, amount_cents,
             length(id), id = lower(id) FROM invoice_lines WHERE entry_id = ?1)sql",
                      l.entry);
    ASSERT_TRUE(st && st->step().value());
    EXPECT_EQ(st->get_text(0), l.invoice);
    EXPECT_EQ(st->get_int64(1), l.position);
    EXPECT_EQ(st->get_text(2), "time");
    EXPECT_EQ(st->get_text(3), "hrs");
    EXPECT_EQ(st->get_int64(4), l.hundredths);
    EXPECT_EQ(st->get_int64(5), l.rate_cents);
    EXPECT_EQ(st->get_int64(6), l.amount);
    EXPECT_EQ(st->get_int64(7), 32);
    EXPECT_EQ(st->get_int64(8), 1);
  }
  // No working table of the step may remain. In LIKE the underscore matches any one character, so
  // this covers every name ending in v4 or v5 with something before it.
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_master WHERE name LIKE '%_v4' OR name LIKE '%_v5'"),
            std::vector<std::string>{});
  // The new lines reference the new invoices.
  EXPECT_EQ(text(c, "SELECT \"table\" FROM pragma_foreign_key_list('invoice_lines')"), "invoices");

  // Step 6: legacy invoices go with their lines and their entries' links; the
  // rest get the issuer as printed, from their frozen JSON or the profile.
  run(c, R"sql(
    UPDATE invoice_profile SET name = 'Me', address = 'Street 1', email = 'me@x', phone = NULL;
    INSERT INTO invoices (id, client_id, client_name, currency, status, legacy, issuer_json,
                          created_at, updated_at)
    VALUES ('frozen', 'c1', 'Client', 'USD', 'open', 0,
            '{"name":"Old name","email":"old@x","phone":"555"}', 0, 0);
  )sql");
  ASSERT_TRUE(activity::migrate(c));
  EXPECT_EQ(strings(c, "SELECT id FROM invoices ORDER BY id"),
            (std::vector<std::string>{"draft-usd", "frozen"}));
  EXPECT_EQ(strings(c, "SELECT entry_id FROM invoice_lines ORDER BY entry_id"),
            (std::vector<std::string>{"e1", "e2", "e3"}));
  // The entry billed on the deleted invoice stays; it only loses its link and so counts as not
  // invoiced.
  EXPECT_EQ(strings(c, "SELECT id || ':' || ifnull(invoice_id, 'NULL') FROM time_entries ORDER BY id"),
            (std::vector<std::string>{"e1:draft-usd", "s1:NULL"}));
  // The address missing from the JSON becomes empty text and is not filled from the profile's
  // 'Street 1'. The profile's NULL phone stays NULL.
  EXPECT_EQ(strings(c,
                    "SELECT id || '|' || from_name || '|' || from_address || '|' ||"
                    " ifnull(from_email, 'NULL') || '|' || ifnull(from_phone, 'NULL')"
                    " FROM invoices ORDER BY id"),
            (std::vector<std::string>{"draft-usd|Me|Street 1|me@x|NULL", "frozen|Old name||old@x|555"}));
  EXPECT_EQ(number(c, "SELECT count(*) FROM pragma_table_info('invoices') WHERE name = 'legacy'"), 0);
}

TEST(Migrations, Step10RemovesAgentEntriesAndTables) {
  TempDir dir;
  auto c = at_version(dir, 9);
  // Two entries come from an agent, one on a draft and one on an open invoice, and one was typed
  // by hand. Each dependent table gets a row for an agent entry and one for 'mine', so both
  // deleting too little and deleting too much are noticed.
  run(c, R"sql(
    INSERT INTO agent_jobs (id, source, agent, pane_key, project_id, cwd, started_at, state,
                            state_since, last_seen_at, created_at, updated_at)
    VALUES ('j1', 'tmux', 'a', 'p', 'proj', '/', 0, 'done', 0, 0, 0, 0);
    INSERT INTO agent_transitions (job_id, at, state) VALUES ('j1', 0, 'done');
    INSERT INTO time_entries (id, started_at, ended_at, description, source, invoice_id,
                              agent_job_id, created_at, updated_at) VALUES
      ('agent-draft', 0, 3600000, 'agent on draft', 'agent', 'draft', 'j1', 0, 0),
      ('agent-open', 0, 3600000, 'agent on open', 'agent', 'open', 'j1', 0, 0),
      ('mine', 0, 3600000, 'typed', 'manual', 'draft', NULL, 0, 0);
    INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
    VALUES ('draft', 'c', 'C', 'USD', 'draft', 0, 0), ('open', 'c', 'C', 'USD', 'open', 0, 0);
    INSERT INTO invoice_lines (id, invoice_id, position, kind, entry_id, description, started_at,
                               ended_at, quantity_hundredths, rate_cents, amount_cents) VALUES
      ('l1', 'draft', 0, 'time', 'agent-draft', 'agent work', 0, 3600000, 100, 5000, 5000),
      ('l2', 'open', 0, 'time', 'agent-open', 'agent work', 0, 3600000, 100, 5000, 5000),
      ('l3', 'draft', 1, 'time', 'mine', 'my work', 0, 3600000, 100, 5000, 5000);
    INSERT INTO segments (app, title, kind, started_at, ended_at, entry_id) VALUES
      ('Term', 'agent', 'activity', 0, 10, 'agent-draft'), ('Ed', 'me', 'activity', 0, 10, 'mine');
    INSERT INTO suggestions (id, entry_id, field, confidence, created_at, updated_at)
    VALUES ('s1', 'agent-draft', 'category', 0.5, 0, 0), ('s2', 'mine', 'category', 0.5, 0, 0);
    INSERT INTO entry_events (id, entry_id, kind, actor, at)
    VALUES ('v1', 'agent-open', 'created', 'agent', 0), ('v2', 'mine', 'created', 'user', 0);
    INSERT INTO entry_embeddings (entry_id, vec, text_hash, features, model, created_at)
    VALUES ('agent-draft', x'00', 'h', 'f', 'm', 0), ('mine', x'00', 'h', 'f', 'm', 0);
    INSERT INTO classify_jobs (id, entry_id, next_at, created_at, updated_at)
    VALUES ('c1', 'agent-open', 0, 0, 0), ('c2', 'mine', 0, 0, 0);
  )sql");
  ASSERT_TRUE(activity::migrate(c));

  EXPECT_EQ(strings(c, "SELECT id FROM time_entries"), std::vector<std::string>{"mine"});
  // The draft's agent line becomes a manual line: it loses its entry and start but keeps its 5000
  // cents, so the total does not move. The line on the open invoice stays as it was, even though
  // its entry is gone. The line for 'mine' is untouched.
  EXPECT_EQ(
      strings(c,
              "SELECT id || '|' || kind || '|' || ifnull(entry_id, 'NULL') || '|' ||"
              " ifnull(started_at, 'NULL') || '|' || amount_cents || '|' || description"
              " FROM invoice_lines ORDER BY id"),
      (std::vector<std::string>{"l1|manual|NULL|NULL|5000|agent work", "l2|time|agent-open|0|5000|agent work",
                                "l3|time|mine|0|5000|my work"}));
  // Recorded activity outlives the entry; only the link is cleared.
  EXPECT_EQ(strings(c, "SELECT title || ':' || ifnull(entry_id, 'NULL') FROM segments ORDER BY id"),
            (std::vector<std::string>{"agent:NULL", "me:mine"}));
  for (const char* table : {"suggestions", "entry_events", "entry_embeddings", "classify_jobs"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(strings(c, std::string("SELECT entry_id FROM ") + table), std::vector<std::string>{"mine"});
  }
  // Looks at every kind of schema object, so an index or trigger left behind would count as well
  // as a table.
  EXPECT_EQ(number(c, "SELECT count(*) FROM sqlite_master WHERE name LIKE '%agent%'"), 0);
  EXPECT_EQ(number(c, "SELECT count(*) FROM pragma_table_info('time_entries')"), 15);
}

}  // namespace
