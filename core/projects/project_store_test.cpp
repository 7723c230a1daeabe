/*
 * Runs the store against a test database and checks both what the calls return and what the tables
 * then hold. Most tests create a project through the fixture, patch it and compare the stored row
 * or its rules before and after. Rules are read straight from their table, so retired ones can be
 * checked as well. Time entries and app defaults are inserted directly by helpers, with fixed
 * times that make the expected sums easy to work out.
 */
#include "projects/project_store.h"

#include <gtest/gtest.h>

#include "projects/catalog_json.h"
#include "projects/catalog_test_support.h"
#include "projects/clients.h"
#include "projects/rules.h"
#include "testing/test_db.h"

namespace projects {
namespace {

using catalog_testing::EntryRow;
using catalog_testing::insert_entry;
using catalog_testing::must;

// A plain copy of a rule row. The default comparison covers id and deletion time, so equal lists
// mean the very same rows, not just the same patterns.
struct StoredRule {
  std::string id;
  std::string kind;
  std::string pattern;
  std::string origin;
  bool enabled;
  std::optional<std::int64_t> deleted_at;
  bool operator==(const StoredRule&) const = default;
};

class ProjectsTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }

  Project create(std::string name, std::optional<std::string> hints = std::nullopt,
                 std::optional<std::string> client = std::nullopt) {
    NewProject n;
    n.name = std::move(name);
    n.color = "#75a4e5";
    n.ai_hints = std::move(hints);
    n.client_id = std::move(client);
    // Projects are created at time 100, so later calls in the tests use greater times to be told
    // apart.
    auto p = create_project(conn(), n, 100);
    EXPECT_TRUE(p.has_value()) << p.error();
    return p.value_or(Project{});
  }

  // Every rule of the project, retired ones too, oldest first.
  std::vector<StoredRule> rules_of(const std::string& project_id) {
    auto st = conn().query(
        "SELECT id, match_kind, pattern, origin, enabled, deleted_at FROM rules WHERE project_id = ?1 "
        "ORDER BY created_at, id",
        project_id);
    EXPECT_TRUE(st.has_value());
    std::vector<StoredRule> out;
    while (st->step().value_or(false)) {
      out.push_back(StoredRule{st->get<std::string>(0), st->get<std::string>(1), st->get<std::string>(2),
                               st->get<std::string>(3), st->get<bool>(4),
                               st->get<std::optional<std::int64_t>>(5)});
    }
    return out;
  }

  // Live means not retired: a disabled rule would still be included.
  std::vector<StoredRule> live_rules_of(const std::string& project_id) {
    auto all = rules_of(project_id);
    std::erase_if(all, [](const StoredRule& r) { return r.deleted_at.has_value(); });
    return all;
  }

  testing_support::TestDb db_;
};

TEST_F(ProjectsTest, CreateStoresDefaultsAndTheRulesItsHintsMake) {
  // Five hints make four rules, as "ab" yields none. Closing slashes are dropped and the domain is
  // lowered, but paths and title words keep their case.
  const Project p = create("Acme", "~/Code/acme/, github.com/acme/web/, Example.COM, Acme redesign, ab");
  EXPECT_EQ(p.status, "active");
  EXPECT_EQ(p.budget_kind, "none");
  EXPECT_EQ(p.budget_period, "total");
  EXPECT_FALSE(p.billable_default);
  // create_project returns its in-memory copy, so this shows that every field was really stored
  // that way.
  EXPECT_EQ(get_project(conn(), p.id).value(), p);

  const auto rules = rules_of(p.id);
  // An assertion, because the loop below indexes `expected` with the rule's position. All four
  // rules have the same creation time, so their order rests on their ids and must follow the hint
  // text.
  ASSERT_EQ(rules.size(), 4u);
  const std::pair<const char*, const char*> expected[] = {{"path_prefix", "~/Code/acme"},
                                                          {"url_prefix", "github.com/acme/web"},
                                                          {"domain", "example.com"},
                                                          {"title_contains", "Acme redesign"}};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].kind, expected[i].first);
    EXPECT_EQ(rules[i].pattern, expected[i].second);
    EXPECT_EQ(rules[i].origin, "hint");
    EXPECT_TRUE(rules[i].enabled);
    EXPECT_EQ(rules[i].deleted_at, std::nullopt);
  }
}

TEST_F(ProjectsTest, StoresNameAndUnknownWordsAsGiven) {
  NewProject n;
  // Neither an empty name nor an unknown status or budget word is refused; checking them is left
  // to the caller.
  n.name = "";
  n.color = "";
  n.status = "paused";
  n.budget_kind = "weekly-ish";
  const auto p = create_project(conn(), n, 1);
  ASSERT_TRUE(p.has_value()) << p.error();
  const Project stored = get_project(conn(), p->id).value();
  EXPECT_EQ(stored.name, "");
  EXPECT_EQ(stored.status, "paused");
  EXPECT_EQ(stored.budget_kind, "weekly-ish");
}

TEST_F(ProjectsTest, HintRulesFollowOnlyAChangedHintText) {
  const Project p = create("Acme", "~/Code/acme, Acme redesign");
  const auto original = rules_of(p.id);

  UpdateProject colour;
  colour.color = "#e4817d";
  ASSERT_TRUE(update_project(conn(), p.id, colour, 200).has_value());
  // The lists include ids, so retiring the rules and making identical ones again would fail here.
  EXPECT_EQ(rules_of(p.id), original);

  // Here the patch does carry hint text, but the same one: it is the comparison of values, not the
  // field's presence, that decides.
  UpdateProject same_text;
  same_text.ai_hints.emplace("~/Code/acme, Acme redesign");
  ASSERT_TRUE(update_project(conn(), p.id, same_text, 250).has_value());
  EXPECT_EQ(rules_of(p.id), original);

  UpdateProject new_text;
  new_text.ai_hints.emplace("acme.io");
  ASSERT_TRUE(update_project(conn(), p.id, new_text, 300).has_value());
  const auto live = live_rules_of(p.id);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].kind, "domain");
  for (const auto& r : rules_of(p.id)) {
    if (r.id != live[0].id) {
      // Old rules stay in the table, stamped with the time of the update that replaced them.
      EXPECT_EQ(r.deleted_at, 300) << r.pattern;
    }
  }

  UpdateProject cleared;
  // Sets the outer optional and leaves the inner one empty, which means "clear the text". A patch
  // without the field would keep it.
  cleared.ai_hints.emplace(std::nullopt);
  const auto after = update_project(conn(), p.id, cleared, 400);
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(after->ai_hints, std::nullopt);
  EXPECT_TRUE(live_rules_of(p.id).empty());
}

TEST_F(ProjectsTest, ReplacingHintsLeavesOtherOriginsAlone) {
  const Project p = create("Acme", "Acme redesign");
  const std::optional<std::string> project(p.id);
  const auto manual = insert_rule(conn(), "app", "Figma", std::nullopt, project, true, "manual", 150);
  ASSERT_TRUE(manual.has_value()) << manual.error();

  // Called directly with unchanged text. Unlike update_project it does not compare, so it retires
  // the old rule and makes a new one.
  ASSERT_TRUE(replace_hint_rules(conn(), p.id, std::string("Acme redesign"), 160).has_value());
  const auto live = live_rules_of(p.id);
  ASSERT_EQ(live.size(), 2u);
  // The manual rule from time 150 sorts before the hint rule made at 160, and its id shows that it
  // was not replaced.
  EXPECT_EQ(live[0].id, *manual);
  EXPECT_EQ(live[1].pattern, "Acme redesign");
  EXPECT_EQ(rules_of(p.id).size(), 3u);  // the first hint rule, retired, plus the two live ones
}

TEST_F(ProjectsTest, FailedHintRulesLeaveNoHalfWrittenProject) {
  const Project before = create("Before", "old hint");
  // Makes the rule insert fail after the project row has been written, the point at which half of
  // the work would remain without the savepoint.
  must(
      conn().exec("CREATE TEMP TRIGGER no_new_rules BEFORE INSERT ON rules BEGIN SELECT RAISE(ABORT, 'rules "
                  "are frozen'); END"));

  NewProject n;
  n.name = "Acme";
  n.color = "#fff";
  n.ai_hints = "acme.io";
  EXPECT_EQ(create_project(conn(), n, 500).error(), "rules are frozen");
  // Only "Before" is listed, so the row already inserted for "Acme" was taken back.
  EXPECT_EQ(list_projects(conn())->size(), 1u);

  // The new name is written before the rules are touched, so the failure has to undo the name as
  // well as the retirement of the "old hint" rule.
  UpdateProject patch;
  patch.name = "Renamed";
  patch.ai_hints.emplace("new hint");
  EXPECT_EQ(update_project(conn(), before.id, patch, 600).error(), "rules are frozen");
  EXPECT_EQ(get_project(conn(), before.id).value(), before);
  const auto live = live_rules_of(before.id);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].pattern, "old hint");
  // In SQLite an open savepoint turns autocommit off, so this shows that the failed calls left
  // none behind.
  EXPECT_TRUE(conn().autocommit());

  // Without hints nothing is inserted, so the trigger does not stand in the way.
  n.ai_hints.reset();
  EXPECT_TRUE(create_project(conn(), n, 700).has_value());
}

TEST_F(ProjectsTest, ClientCannotChangeUnderInvoicedTime) {
  const Client a =
      create_client(
          conn(),
          NewClient{.name = "A", .email = {}, .address = {}, .default_rate = {}, .currency = {}, .notes = {}},
          1)
          .value();
  const Project p = create("Site", std::nullopt, a.id);
  insert_entry(
      conn(),
      EntryRow{.id = "e1", .project_id = p.id, .started_at = 0, .ended_at = 10, .invoice_id = "inv-draft"});

  // Three ways to leave the present client: another id, none, and the empty string that counts as
  // none.
  for (std::optional<std::string> target :
       {std::optional<std::string>("other"), std::optional<std::string>(), std::optional<std::string>("")}) {
    UpdateProject move;
    // Sets the outer optional even when `target` is empty, so the patch asks to clear the client
    // instead of not mentioning it.
    move.client_id.emplace(target);
    EXPECT_EQ(update_project(conn(), p.id, move, 2).error(),
              "This project has invoiced time, so its client can't change. Delete its draft invoice first.");
  }
  EXPECT_EQ(get_project(conn(), p.id).value(), p);

  // Naming the client the project already has is no change, so the rename goes through despite the
  // invoice.
  UpdateProject same;
  same.client_id.emplace(a.id);
  same.name = "Site 2";
  EXPECT_EQ(update_project(conn(), p.id, same, 3)->name, "Site 2");
}

TEST_F(ProjectsTest, ClientIdPatchFromJson) {
  NewClient first;
  first.name = "A";
  const Client a = create_client(conn(), first, 1).value();
  struct Case {
    const char* patch;
    // "A" is a marker, since the real id is made at run time; it is swapped for a.id in the loop.
    std::optional<std::string> client;  // nullopt: no client; "A": the first client kept
  };
  const Case cases[] = {
      {R"({"name":"x"})", "A"},
      {R"({"clientId":null})", std::nullopt},
      {R"({"clientId":""})", std::nullopt},
      {R"({"clientId":"k2"})", "k2"},
  };
  for (const auto& c : cases) {
    // A new project for each case, so that a client cleared by one patch does not affect the next.
    const Project p = create("Site", std::nullopt, a.id);
    const auto patch = json::from_text<UpdateProject>(c.patch);
    ASSERT_TRUE(patch.has_value()) << patch.error();
    const auto r = update_project(conn(), p.id, *patch, 2);
    ASSERT_TRUE(r.has_value()) << c.patch << ": " << r.error();
    const std::optional<std::string> want = c.client == "A" ? std::optional(a.id) : c.client;
    EXPECT_EQ(r->client_id, want) << c.patch;
    EXPECT_EQ(get_project(conn(), p.id)->client_id, want) << c.patch;
  }
}

TEST_F(ProjectsTest, EmptyClientIdClearsWithoutTheInvoiceCheckWhenThereIsNoClient) {
  const Project p = create("Site");
  insert_entry(conn(), EntryRow{.id = "e1", .project_id = p.id, .invoice_id = "inv"});
  UpdateProject patch;
  // The empty string becomes "no client", which is what the project already has. Nothing changes,
  // so the invoiced entry above is not even looked for.
  patch.client_id.emplace("");
  const auto r = update_project(conn(), p.id, patch, 2);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->client_id, std::nullopt);
}

TEST_F(ProjectsTest, PatchClearsOptionalFieldsAndKeepsAbsentOnes) {
  NewProject n;
  n.name = "Site";
  n.color = "#fff";
  n.description = "d";
  n.due_date = 1000;
  n.budget_value = 10;
  n.hourly_rate = 50;
  const Project p = create_project(conn(), n, 1).value();

  // hourly_rate is left out on purpose: it must keep its 50 while the fields set to null are
  // cleared and the date is replaced.
  UpdateProject patch;
  patch.description.emplace(std::nullopt);
  patch.due_date.emplace(2000);
  patch.budget_value.emplace(std::nullopt);
  patch.name = "Site B";
  const auto r = update_project(conn(), p.id, patch, 5);
  ASSERT_TRUE(r.has_value()) << r.error();
  const Project stored = get_project(conn(), p.id).value();
  // update_project returns its merged copy, which must match the row it wrote.
  EXPECT_EQ(stored, *r);
  EXPECT_EQ(stored.description, std::nullopt);
  EXPECT_EQ(stored.due_date, 2000);
  EXPECT_EQ(stored.budget_value, std::nullopt);
  EXPECT_EQ(stored.hourly_rate, 50.0);
  EXPECT_EQ(stored.name, "Site B");
  EXPECT_EQ(stored.updated_at, 5);
  // The id is looked up first, so an unknown one gives the query's own error.
  EXPECT_EQ(update_project(conn(), "nope", patch, 5).error(), "Query returned no rows");
}

TEST_F(ProjectsTest, ListsEveryStatusByByteWiseName) {
  create("beta");
  create("Alpha");
  NewProject done;
  done.name = "Zed";
  done.color = "#fff";
  done.status = "archived";
  ASSERT_TRUE(create_project(conn(), done, 1).has_value());
  const Project gone = create("gone");
  // Marked as deleted directly in the table, to test the list's filter without going through the
  // undo history.
  must(conn().execute("UPDATE projects SET deleted_at = 1 WHERE id = ?1", gone.id));
  std::vector<std::string> names;
  const auto list = list_projects(conn());
  ASSERT_TRUE(list.has_value()) << list.error();
  for (const auto& p : *list) names.push_back(p.name);
  // Capitals come before small letters in byte order, so "Zed" precedes "beta". The archived
  // project is listed, the deleted one is not.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Zed", "beta"}));
}

TEST_F(ProjectsTest, ProjectRulesViewListsEnabledRulesThenAppDefaults) {
  const Project p = create("Acme", "acme.io");
  const std::optional<std::string> project(p.id);
  // A disabled rule belongs to the project but must not show up in this view.
  ASSERT_TRUE(
      insert_rule(conn(), "app", "Figma", std::nullopt, project, false, "dismissed", 150).has_value());
  // app-2 goes in before app-1, so the order expected below is not that of insertion. app-3 has no
  // project and app-4 is deleted, so neither may appear.
  catalog_testing::insert_app(conn(), "app-2", "site", "acme.test", p.id);
  catalog_testing::insert_app(conn(), "app-1", "app", "com.acme.Tool", p.id);
  catalog_testing::insert_app(conn(), "app-3", "app", "Other", std::nullopt);
  catalog_testing::insert_app(conn(), "app-4", "app", "Gone", p.id);
  must(conn().exec("UPDATE apps SET deleted_at = 1 WHERE id = 'app-4'"));

  const auto rules = list_project_rules(conn(), p.id);
  ASSERT_TRUE(rules.has_value()) << rules.error();
  ASSERT_EQ(rules->size(), 3u);
  EXPECT_EQ((*rules)[0].match_kind, "domain");
  EXPECT_EQ((*rules)[0].origin, "hint");
  // App defaults are shown as rules with "app:" before their own id. One for a site appears as a
  // domain rule, one for an app as an app rule.
  EXPECT_EQ((*rules)[1].id, "app:app-1");
  EXPECT_EQ((*rules)[1].match_kind, "app");
  EXPECT_EQ((*rules)[1].pattern, "com.acme.Tool");
  EXPECT_EQ((*rules)[2].id, "app:app-2");
  EXPECT_EQ((*rules)[2].match_kind, "domain");
  EXPECT_EQ((*rules)[2].origin, "app");

  // An unknown project gives an empty list, not an error.
  EXPECT_TRUE(list_project_rules(conn(), "unknown")->empty());
}

TEST_F(ProjectsTest, StatisticsCountTheirOwnWindows) {
  constexpr std::int64_t h = 3'600'000;
  // The month starts before the range, so an entry can fall in both, in the month alone or in
  // neither.
  const std::int64_t range_start = 10 * h, range_end = 11 * h, month_start = 5 * h;
  // Starts exactly at range_start, which is inside the range. Approved, billable and on no
  // invoice, it is the only unbilled entry.
  insert_entry(conn(), EntryRow{.id = "a",
                                .project_id = "p1",
                                .started_at = 10 * h,
                                .ended_at = 10 * h + 60'000,
                                .status = "approved",
                                .billable = true});
  // Starts exactly at range_end, so it counts for the month but not for the range. Being pending
  // keeps it out of the unbilled sum.
  insert_entry(conn(), EntryRow{.id = "b",
                                .project_id = "p1",
                                .started_at = 11 * h,
                                .ended_at = 11 * h + 120'000,
                                .status = "pending",
                                .billable = true});
  // Starts before the month and is already invoiced, so it adds only to the overall and billable
  // totals.
  insert_entry(conn(), EntryRow{.id = "c",
                                .project_id = "p1",
                                .started_at = 1 * h,
                                .ended_at = 1 * h + 1'000,
                                .status = "approved",
                                .billable = true,
                                .invoice_id = "inv"});
  // The only entry of p2 is deleted, so p2 gets no row.
  insert_entry(
      conn(),
      EntryRow{
          .id = "d", .project_id = "p2", .started_at = 2 * h, .ended_at = 2 * h + 5'000, .deleted_at = 1});
  // Ends five seconds before it starts, which makes p0's sum -5'000.
  insert_entry(conn(),
               EntryRow{.id = "e", .project_id = "p0", .started_at = 20 * h, .ended_at = 20 * h - 5'000});
  // Has no project, so it belongs to no row.
  insert_entry(conn(), EntryRow{.id = "f", .started_at = 0, .ended_at = 9});

  const auto stats = collect_project_stats(conn(), range_start, range_end, month_start);
  ASSERT_TRUE(stats.has_value()) << stats.error();
  // Only p0 and p1 remain, ordered by project id and not by insertion.
  ASSERT_EQ(stats->size(), 2u);
  const ProjectStats& reversed = (*stats)[0];
  EXPECT_EQ(reversed.project_id, "p0");
  EXPECT_EQ(reversed.total_ms, 0u);  // a negative sum reads as 0

  const ProjectStats& s = (*stats)[1];
  EXPECT_EQ(s.project_id, "p1");
  EXPECT_EQ(s.entries, 3u);
  // 60'000 + 120'000 + 1'000; the month sum below lacks the last, which started at 1 h, before the
  // month's start at 5 h.
  EXPECT_EQ(s.total_ms, 181'000u);
  EXPECT_EQ(s.range_ms, 60'000u);  // started at the range start; not the one at its end
  EXPECT_EQ(s.month_ms, 180'000u);
  EXPECT_EQ(s.billable_ms, 181'000u);
  EXPECT_EQ(s.billable_month_ms, 180'000u);
  // The latest end among the project's entries, here that of "b".
  EXPECT_EQ(s.last_activity, 11 * h + 120'000);
  EXPECT_EQ(s.unbilled_ms, 60'000u);
  EXPECT_EQ(s.unbilled_entries, 1u);
}

}  // namespace
}  // namespace projects
