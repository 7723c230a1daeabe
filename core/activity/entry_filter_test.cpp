/*
 * Tests the filter at two levels. The plain tests look at clause text, parameters, search words
 * and JSON without a database, while EntryFilterQuery runs the clauses over a small set of rows
 * and compares the ids that come back. Those expected ids rest on the rows written in SetUp, so a
 * row changed there can alter several expectations at once. The last test uses the same row
 * helpers to check the lookups of time entries.
 */
#include "activity/entry_filter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "activity/time_entry.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

// Rows are written with designated initializers that leave the other fields
// at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using activity::EntryFilter;
using testing_support::add_entry;
using testing_support::add_segment;

constexpr std::int64_t kT0 = 1'700'000'000'000;
constexpr std::int64_t kHour = 3'600'000;

TEST(EntryFilterClauses, RangeAndStatusErrors) {
  struct Case {
    EntryFilter filter;
    const char* error;
  };
  // The third case breaks both range rules, so its error shows that the size of the end is tested
  // before its order against the start. The status cases carry a valid range, 0 to 10, because the
  // range is checked before the status. "Pending" shows that case matters.
  const Case cases[] = {
      {{.start_ms = 5}, "the range must end after it starts"},
      {{.start_ms = 5, .end_ms = 5}, "the range must end after it starts"},
      {{.start_ms = UINT64_MAX, .end_ms = 9'223'372'036'854'775'808ull},
       "range exceeds the supported timestamp"},
      {{.end_ms = 10, .status = "Pending"}, "unknown status filter Pending"},
      {{.end_ms = 10, .status = "done"}, "unknown status filter done"},
  };
  for (const auto& c : cases) {
    auto r = rpc::time_entry_filter_clauses(c.filter);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // One below the end refused above: the largest signed 64-bit value is itself accepted.
  auto widest = rpc::time_entry_filter_clauses({.end_ms = 9'223'372'036'854'775'807ull});
  EXPECT_TRUE(widest);
}

TEST(EntryFilterClauses, ClausesAndParametersLineUp) {
  // The empty client id and the blank search must leave no trace, while "none" adds a condition
  // without a parameter. A billable of false is a criterion too, unlike an absent one.
  auto r = rpc::time_entry_filter_clauses({.start_ms = 1,
                                           .end_ms = 2,
                                           .category_id = "none",
                                           .project_id = "p1",
                                           .client_id = "",
                                           .billable = false,
                                           .search = "  "});
  ASSERT_TRUE(r);
  EXPECT_EQ(
      r->where_clause,
      "te.deleted_at IS NULL AND te.started_at >= ? AND te.started_at < ? AND te.category_id IS NULL AND "
      "te.project_id = ? AND te.billable = ?");
  ASSERT_EQ(r->params.size(), 4u);
  // The project is the fifth condition but the third parameter, since the conditions on deletion
  // and category have no placeholder.
  EXPECT_EQ(r->params[2], activity::SqlValue(std::string("p1")));
  EXPECT_EQ(r->params[3], activity::SqlValue(std::int64_t{0}));
}

TEST(EntryFilterClauses, SearchWords) {
  struct Case {
    const char* search;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"  ", {}},
      {"%%", {}},
      {"50%", {"50"}},
      {"a\u2003b\tc", {"a", "b", "c"}},  // Unicode white space splits too
      {"1 2 3 4 5 6 7 8 9 10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"% x %y", {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(activity::search_words(c.search), c.words);
    auto r = rpc::time_entry_filter_clauses({.end_ms = 10, .search = c.search});
    ASSERT_TRUE(r);
    // Two parameters for the range and two for each kept word: the ten-word search keeps eight
    // words and gives 2 + 2 * 8 = 18.
    EXPECT_EQ(r->params.size(), 2 + 2 * c.words.size());
  }
}

TEST(EntryFilterJson, ReadAndWrite) {
  auto parse = [](std::string_view text) {
    auto v = json::parse_text(text);
    EXPECT_TRUE(v) << v.error();
    return EntryFilter::from_value(*v);
  };
  auto f = parse(R"({"startMs":5,"endMs":10,"projectId":"p1","billable":true,"status":null,"extra":[1]})");
  ASSERT_TRUE(f) << f.error();
  // The null status reads as absent and the unknown key is passed over, so the result equals a
  // filter written without either.
  EXPECT_EQ(*f, (EntryFilter{.start_ms = 5, .end_ms = 10, .project_id = "p1", .billable = true}));
  EXPECT_EQ(parse("{}").value(), EntryFilter{});
  // A negative start is an error rather than being wrapped into the unsigned field.
  EXPECT_FALSE(parse(R"({"startMs":-1})"));
  EXPECT_FALSE(parse(R"({"status":5})"));
  // The written object holds null for each absent criterion, so this holds only while reading
  // treats null as absent.
  EXPECT_EQ(EntryFilter::from_value(f->to_json()).value(), *f);
  EXPECT_EQ(json::dump(f->to_json()),
            R"({"startMs":5,"endMs":10,"categoryId":null,"projectId":"p1","clientId":null,"app":null,)"
            R"("status":null,"billable":true,"search":null})");
}

// Lists entries through the filter exactly as the readers run it.
class EntryFilterQuery : public ::testing::Test {
 protected:
  // Entry "a" has a project with a client, "b" a project without one, and "c" neither project nor
  // category, which lets the "none" cases tell them apart.
  void SetUp() override {
    auto& c = db_.conn();
    ASSERT_TRUE(
        c.exec("INSERT INTO clients (id, name, created_at, updated_at) VALUES ('c1', 'Acme', 1, 1);"
               "INSERT INTO projects (id, client_id, name, color, created_at, updated_at) VALUES "
               "('p1', 'c1', 'Site', '#000000', 1, 1), ('p2', NULL, 'Internal', '#000000', 1, 1);"));
    add_entry(c, {.id = "a",
                  .started_at = kT0,
                  .ended_at = kT0 + kHour,
                  .description = "Quarterly report",
                  .status = "approved",
                  .project_id = "p1",
                  .billable = true});
    add_entry(c, {.id = "b",
                  .started_at = kT0 + kHour,
                  .ended_at = kT0 + 2 * kHour,
                  .status = "building",
                  .category_id = "cat",
                  .project_id = "p2"});
    add_entry(
        c, {.id = "c", .started_at = kT0 + 2 * kHour, .ended_at = kT0 + 3 * kHour, .status = "processing"});
    // Lies inside the default range of ids(), so only its deletion keeps it out of the results.
    add_entry(c, {.id = "gone", .started_at = kT0, .ended_at = kT0 + kHour, .deleted_at = 9});
    // Starts at hour 10, beyond the five hours that ids() covers by default.
    add_entry(c, {.id = "later", .started_at = kT0 + 10 * kHour, .ended_at = kT0 + 11 * kHour});
    add_segment(c, {.app = "Browser",
                    .title = "Invoice 2024 draft",
                    .started_at = kT0 + kHour,
                    .ended_at = kT0 + 2 * kHour,
                    .entry_id = "b",
                    .domain = "mail.example.com"});
    add_segment(c, {.app = "Editor",
                    .title = "main.cpp",
                    .started_at = kT0 + 2 * kHour,
                    .ended_at = kT0 + 3 * kHour,
                    .entry_id = "c",
                    .domain = ""});
    add_segment(c, {.app = "Idle",
                    .title = "No activity",
                    .kind = "break",
                    .started_at = kT0,
                    .ended_at = kT0 + kHour,
                    .entry_id = "a"});
  }

  // Zero bounds stand for unset and become the first five hours from kT0, so a case needs to name
  // only the criterion it tests.
  std::vector<std::string> ids(EntryFilter f) {
    if (f.end_ms == 0) f.end_ms = kT0 + 5 * kHour;
    if (f.start_ms == 0) f.start_ms = kT0;
    auto where = rpc::time_entry_filter_clauses(f);
    EXPECT_TRUE(where) << where.error();
    // The left join supplies p.client_id and keeps entries without a project. Ordering by id makes
    // the lists comparable.
    auto st = db_.conn().prepare(
        "SELECT te.id FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id "
        "WHERE " +
        where->where_clause + " ORDER BY te.id");
    EXPECT_TRUE(st) << st.error();
    EXPECT_TRUE(activity::bind_params(*st, where->params));
    std::vector<std::string> out;
    while (st->step().value()) out.push_back(st->get<std::string>(0));
    return out;
  }

  testing_support::TestDb db_;
};

TEST_F(EntryFilterQuery, Criteria) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ids({}), (V{"a", "b", "c"}));  // deleted and out-of-range entries never listed
  EXPECT_EQ(ids({.category_id = "none"}), (V{"a", "c"}));
  // Only the lower-case word is special; "None" is taken as an id, and no entry has it.
  EXPECT_EQ(ids({.category_id = "None"}), V{});
  EXPECT_EQ(ids({.category_id = ""}), (V{"a", "b", "c"}));
  EXPECT_EQ(ids({.client_id = "none"}), (V{"b", "c"}));  // no project counts as no client
  EXPECT_EQ(ids({.client_id = "c1"}), V{"a"});
  EXPECT_EQ(ids({.app = "mail.example.com"}), V{"b"});
  EXPECT_EQ(ids({.app = "Browser"}), V{});    // the domain stands for the app
  EXPECT_EQ(ids({.app = "Editor"}), V{"c"});  // an empty domain falls back to the app
  EXPECT_EQ(ids({.app = "Idle"}), V{});       // break segments never match
  // No listed entry has the status "pending" itself: the filter word covers all that is not
  // approved, here "building" and "processing".
  EXPECT_EQ(ids({.status = "pending"}), (V{"b", "c"}));
  EXPECT_EQ(ids({.status = "approved"}), V{"a"});
  EXPECT_EQ(ids({.billable = true}), V{"a"});
  EXPECT_EQ(ids({.billable = false}), (V{"b", "c"}));
}

TEST_F(EntryFilterQuery, WordSearch) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ids({.search = "invoice"}), V{"b"});        // through a window title, any case
  EXPECT_EQ(ids({.search = "REPORT"}), V{"a"});         // through the description
  EXPECT_EQ(ids({.search = "invoice draft"}), V{"b"});  // every word must match
  // Each word matches an entry, "b" and "a" in turn, but no single entry matches both.
  EXPECT_EQ(ids({.search = "invoice report"}), V{});
  // Here "_" stands for the "i" in "main.cpp".
  EXPECT_EQ(ids({.search = "ma_n"}), V{"c"});  // "_" keeps its LIKE meaning
  // Only the first eight words count: a ninth that matches nothing is ignored.
  EXPECT_EQ(ids({.search = "in vo ic e 20 24 dr aft nowhere"}), V{"b"});
}

TEST(TimeEntryRows, ReadersAndLookups) {
  testing_support::TestDb db;
  auto& c = db.conn();
  add_entry(c, {.id = "live", .started_at = 1, .ended_at = 2});
  add_entry(c, {.id = "deleted", .started_at = 1, .ended_at = 2, .deleted_at = 7});
  // A stored value other than 0 or 1 must still read as true.
  ASSERT_TRUE(c.exec("UPDATE time_entries SET billable = 2 WHERE id = 'live'"));

  auto live = activity::get_time_entry(c, "live");
  ASSERT_TRUE(live);
  EXPECT_TRUE(live->billable);
  EXPECT_FALSE(live->ai);
  auto deleted = activity::get_time_entry(c, "deleted");
  ASSERT_TRUE(deleted);
  // The lookup of a single entry returns a deleted one, whereas the list lookup below leaves it
  // out.
  EXPECT_EQ(deleted->deleted_at, 7);
  EXPECT_EQ(activity::get_time_entry(c, "missing").error(), "Query returned no rows");

  // Four ids give two entries: the missing and the deleted one are dropped without an error, and
  // the repeated id is returned twice.
  std::vector<std::string> wanted = {"missing", "deleted", "live", "live"};
  auto list = activity::get_time_entries(c, wanted);
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, "live");
  EXPECT_EQ((*list)[1].id, "live");

  // A text where an integer belongs is the SQLite layer's type error.
  ASSERT_TRUE(c.exec("UPDATE time_entries SET started_at = 'x' WHERE id = 'live'"));
  // SQLite keeps 'x' as text because it cannot be converted to an integer. The index in the
  // message counts from zero, so 1 is the second column.
  auto broken = activity::get_time_entry(c, "live");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Invalid column type Text at index: 1, name: started_at");
  // The list fails with it rather than leaving the entry out.
  EXPECT_EQ(activity::get_time_entries(c, wanted).error(),
            "Invalid column type Text at index: 1, name: started_at");
}

}  // namespace
