/*
 * Checks the CSV readers one by one against tables of input and expected result, then the whole
 * import against a test database. The due-date tests set a time zone first, because the result is
 * a local midnight. The import tests share a fixture that runs the import with a fixed time and
 * reads the stored projects back by name, so they check both the report and what was written.
 */
#include "projects/csv_import.h"

#include <gtest/gtest.h>

#include <ctime>

#include "projects/catalog_test_support.h"
#include "projects/clients.h"
#include "projects/project_store.h"
#include "testing/test_db.h"
#include "testing/time_zone.h"

namespace projects {
namespace {

using testing_support::ScopedTimeZone;

// One input with the rows it must give; the name is printed when the comparison fails.
struct CsvCase {
  const char* name;
  const char* text;
  std::vector<CsvRow> rows;
};

TEST(ParseCsv, CellsRowsAndQuotes) {
  const CsvCase cases[] = {
      {"plain rows, final line feed adds none", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"last line without a line feed", "a,b\nc", {{"a", "b"}, {"c"}}},
      {"byte-order marks at the start", "\xEF\xBB\xBF\xEF\xBB\xBFname\n", {{"name"}}},
      {"a byte-order mark later is kept", "a\xEF\xBB\xBF", {{"a\xEF\xBB\xBF"}}},
      {"carriage returns outside quotes", "a\r,b\r\n", {{"a", "b"}}},
      {"empty line", "a\n\nb", {{"a"}, {""}, {"b"}}},
      {"quoted comma and doubled quote", "\"x, y\",\"say \"\"hi\"\"\"", {{"x, y", "say \"hi\""}}},
      {"quotes inside an unquoted cell", "ab\"c,d\"e", {{"abc,de"}}},
      {"line break and return inside quotes", "\"one\r\ntwo\",z\nnext", {{"one\r\ntwo", "z"}, {"next"}}},
      {"unclosed quote runs to the end", "a,\"b\nc,d", {{"a", "b\nc,d"}}},
      {"quote at the very end", "a,\"b\"", {{"a", "b"}}},
      {"trailing comma", "a,\n", {{"a", ""}}},
      {"only a comma", ",", {{"", ""}}},
      {"non-ASCII text passes through", "Café,€5\n", {{"Café", "€5"}}},
      {"empty text", "", {}},
  };
  // Whole rows are compared, so a missing or surplus empty cell fails as well as wrong text.
  for (const auto& c : cases) EXPECT_EQ(parse_csv(c.text), c.rows) << c.name;
}

TEST(FindCsvColumn, NormalizesHeaderCells) {
  // These lists repeat the importer's own, which sit in an unnamed namespace and can't be reached
  // from here.
  const std::string_view names[] = {"name", "project", "project name"};
  const std::string_view due[] = {"due date", "due", "deadline"};
  // Taking a vector gives the header cells storage that lasts for the call, which the span needs.
  auto find = [](std::vector<std::string> header, std::span<const std::string_view> list) {
    return find_csv_column(header, list);
  };
  EXPECT_EQ(find({"Client", " Project_Name "}, names), 1u);
  EXPECT_EQ(find({"Due-Date"}, due), 0u);
  EXPECT_EQ(find({"PROJECT", "name"}, names), 0u);  // first cell wins, not first name
  // Blanks inside a name are not merged, so two of them match nothing.
  EXPECT_EQ(find({"Project  Name"}, names), std::nullopt);
  // A semicolon does not separate cells, so this is one cell that equals no name.
  EXPECT_EQ(find({"Name;Client"}, names), std::nullopt);
  EXPECT_EQ(find({}, names), std::nullopt);
}

TEST(DropBlankRows, KeepsOrderOfTheRest) {
  // Covers a row without cells, blanks and tabs, and a no-break space, which also counts as blank.
  // One cell with text is enough to keep {"", "b"}, its empty cell included.
  std::vector<CsvRow> rows = {{"a"}, {}, {" ", "\t"}, {"", "b"}, {"\u00A0"}};
  drop_blank_rows(rows);
  EXPECT_EQ(rows, (std::vector<CsvRow>{{"a"}, {"", "b"}}));
}

TEST(ParseCsvBudget, KindAndValue) {
  struct Case {
    const char* cell;
    std::optional<std::pair<std::string, double>> budget;
  };
  // "about 12 CHF" counts as hours because that code is not among the three the reader knows. The
  // refused cells have no digits, two full stops or a value of zero.
  const Case cases[] = {
      {"$1,200", std::pair<std::string, double>{"amount", 1200}},
      {"1200 EUR", std::pair<std::string, double>{"amount", 1200}},
      {"99usd", std::pair<std::string, double>{"amount", 99}},
      {"€ 7.5", std::pair<std::string, double>{"amount", 7.5}},
      {"300£", std::pair<std::string, double>{"amount", 300}},
      {"¥5", std::pair<std::string, double>{"amount", 5}},
      {"40h", std::pair<std::string, double>{"hours", 40}},
      {"-5", std::pair<std::string, double>{"hours", 5}},
      {"5.", std::pair<std::string, double>{"hours", 5}},
      {".5", std::pair<std::string, double>{"hours", 0.5}},
      {"about 12 CHF", std::pair<std::string, double>{"hours", 12}},
      {"1.5.3", std::nullopt},
      {"abc", std::nullopt},
      {"0", std::nullopt},
      {"0.0", std::nullopt},
      {".", std::nullopt},
      {"$", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_csv_budget(c.cell);
    // Must stop the test on a mismatch, since the lines below read the expected budget, which may
    // be empty.
    ASSERT_EQ(got.has_value(), c.budget.has_value()) << c.cell;
    if (got) {
      EXPECT_EQ(got->kind, c.budget->first) << c.cell;
      EXPECT_EQ(got->value, c.budget->second) << c.cell;
    }
  }
}

TEST(ParseCsvDueDate, LocalMidnight) {
  {
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(parse_csv_due_date("2026-03-31"), 1774915200000);
    EXPECT_EQ(parse_csv_due_date("1970-01-01"), 0);
    // The reader wants the exact shape: one-digit months and a trailing blank are refused. The
    // importer trims the cell beforehand.
    for (const char* bad : {"31/03/2026", "2026-02-30", "2026-3-31", "2026-03-31 ", "x2026-03-31", ""}) {
      EXPECT_EQ(parse_csv_due_date(bad), std::nullopt) << bad;
    }
  }
  {
    ScopedTimeZone tz("Europe/Berlin");
    EXPECT_EQ(parse_csv_due_date("1970-01-01"), std::nullopt);  // an hour before the epoch
    // Berlin is on summer time by then, two hours ahead of UTC, so its midnight comes 7'200'000
    // milliseconds earlier.
    EXPECT_EQ(parse_csv_due_date("2026-03-31"), 1774915200000 - 2 * 3'600'000);
  }
  {
    // Clocks jumped from 00:00 to 01:00: the day starts at 01:00 (03:00 UTC).
    ScopedTimeZone tz("America/Sao_Paulo");
    EXPECT_EQ(parse_csv_due_date("2018-11-04"), 1541300400000);
  }
  {
    // Clocks went back from 01:00 to 00:00: the first midnight counts.
    ScopedTimeZone tz("America/Havana");
    // The first midnight is still on summer time, four hours behind UTC, so it falls at 04:00 UTC;
    // the second comes an hour later.
    EXPECT_EQ(parse_csv_due_date("2023-11-05"), 1699156800000);
  }
}

// GoogleTest builds a new fixture object for each test, so no test sees projects or clients left
// by another.
class CsvImportTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }

  // Runs the import at time 1000, which the created_at check relies on. A failed import is
  // reported and then gives an empty report, so the test goes on.
  CsvImportReport import(std::string_view text) {
    auto r = import_projects_csv(conn(), text, 1000);
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(CsvImportReport{});
  }

  std::map<std::string, Project> projects_by_name() {
    std::map<std::string, Project> out;
    const auto list = list_projects(conn());
    EXPECT_TRUE(list.has_value());
    for (const auto& p : list.value_or(std::vector<Project>{})) out.emplace(p.name, p);
    return out;
  }

  testing_support::TestDb db_;
};

TEST_F(CsvImportTest, RefusesFilesWithoutRowsOrNameColumn) {
  // No text at all, empty lines, cells of blanks and a lone byte-order mark all leave no row once
  // blank ones are dropped.
  for (const char* empty : {"", "\n\n", " , \n\t\n", "\xEF\xBB\xBF"}) {
    EXPECT_EQ(import_projects_csv(conn(), empty, 1).error(), "The file is empty.");
  }
  EXPECT_EQ(import_projects_csv(conn(), "Name;Client\nA;B\n", 1).error(),
            "The first row needs a \"name\" column.");
  EXPECT_EQ(import_projects_csv(conn(), "Project  Name\nA\n", 1).error(),
            "The first row needs a \"name\" column.");
  // The refusals above came before any write.
  EXPECT_TRUE(list_projects(conn())->empty());

  // A header without rows below it is a success with nothing created, not an error.
  const auto header_only = import("Project_Name,Due-Date\n");
  EXPECT_EQ(header_only.created, 0u);
  EXPECT_EQ(header_only.clients_created, 0u);
  EXPECT_TRUE(header_only.skipped.empty());
}

TEST_F(CsvImportTest, ImportsRowsWithNotesInRowOrder) {
  ScopedTimeZone tz("UTC");
  // Stored beforehand so that " old site " and "acme" in the text must match them despite other
  // case and outer blanks.
  NewProject existing;
  existing.name = "Old Site";
  existing.color = "#fff";
  ASSERT_TRUE(create_project(conn(), existing, 1).has_value());
  NewClient acme;
  acme.name = "ACME";
  const Client acme_client = create_client(conn(), acme, 1).value();

  // The empty line is not counted, which makes "alpha" row 3, and the quoted line feed keeps Beta
  // within row 6. Gamma and Delta stop short of the header's five columns, and no reader looks for
  // Notes.
  const auto report = import(
      "\xEF\xBB\xBFProject Name,Customer,Budget,Deadline,Notes\n"
      "Alpha,acme,$1200,2026-03-31,x\n"
      "\n"
      "alpha,,,,\n"
      " old site ,,,\n"
      ",Nobody Inc,,\n"
      "\"Beta\nline\",New Co,lots,31/03/2026\n"
      "Gamma,new co,40h\n"
      "Delta\n");
  EXPECT_EQ(report.created, 4u);
  // Just "New Co" is new: "acme" matches the stored client, and the row naming "Nobody Inc" is
  // skipped before its client is looked at.
  EXPECT_EQ(report.clients_created, 1u);
  EXPECT_EQ(report.skipped,
            (std::vector<std::string>{
                "Row 3: alpha already exists",
                "Row 4: old site already exists",
                "Row 5: no project name",
                "Row 6: imported Beta\nline without its budget \"lots\"",
                "Row 6: imported Beta\nline without its due date \"31/03/2026\" (use YYYY-MM-DD)",
            }));

  const auto projects = projects_by_name();
  const Project& alpha = projects.at("Alpha");
  EXPECT_EQ(alpha.client_id, acme_client.id);
  EXPECT_EQ(alpha.budget_kind, "amount");
  EXPECT_EQ(alpha.budget_value, 1200.0);
  EXPECT_EQ(alpha.due_date, 1774915200000);
  EXPECT_EQ(alpha.color, "#75a4e5");
  // The importer sets neither status nor budget period, so these two are the defaults for a new
  // project.
  EXPECT_EQ(alpha.status, "active");
  EXPECT_EQ(alpha.budget_period, "total");
  EXPECT_EQ(alpha.created_at, 1000);

  const Project& beta = projects.at("Beta\nline");
  EXPECT_EQ(beta.budget_kind, "none");
  EXPECT_EQ(beta.budget_value, std::nullopt);
  EXPECT_EQ(beta.due_date, std::nullopt);
  // Beta is in row 6 but gets the second colour, because the three skipped rows before it used
  // none.
  EXPECT_EQ(beta.color, "#56c2b1");
  const Project& gamma = projects.at("Gamma");
  EXPECT_EQ(gamma.client_id, beta.client_id);
  EXPECT_EQ(gamma.budget_kind, "hours");
  EXPECT_EQ(gamma.budget_value, 40.0);
  EXPECT_EQ(projects.at("Delta").client_id, std::nullopt);

  std::vector<std::string> clients;
  const auto client_list = list_clients(conn());
  ASSERT_TRUE(client_list.has_value());
  for (const auto& c : *client_list) clients.push_back(c.name);
  EXPECT_EQ(clients, (std::vector<std::string>{"ACME", "New Co"}));
}

TEST_F(CsvImportTest, PaletteWrapsAfterTenProjects) {
  std::string text = "name\n";
  // P0 to P9 take the ten colours in order, so P10 is the first to wrap.
  for (int i = 0; i < 11; ++i) text += "P" + std::to_string(i) + "\n";
  EXPECT_EQ(import(text).created, 11u);
  const auto projects = projects_by_name();
  EXPECT_EQ(projects.at("P9").color, "#9b87df");
  EXPECT_EQ(projects.at("P10").color, "#75a4e5");
}

TEST_F(CsvImportTest, StopsAtTheFirstFailingWrite) {
  // Makes the insert of project C fail with a known message, which must come back unchanged as the
  // import's error.
  catalog_testing::must(
      conn().exec("CREATE TEMP TRIGGER stop_c BEFORE INSERT ON projects WHEN new.name = 'C' "
                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  // A and B are stored, C fails after its client "Fresh" was created, and D is never reached.
  EXPECT_EQ(import_projects_csv(conn(), "name,client\nA,\nB,\nC,Fresh\nD,\n", 1).error(), "disk says no");
  const auto projects = projects_by_name();
  EXPECT_EQ(projects.size(), 2u);
  EXPECT_TRUE(projects.contains("A") && projects.contains("B"));
  EXPECT_EQ(list_clients(conn())->size(), 1u);  // the failing row's client stays
}

}  // namespace
}  // namespace projects
