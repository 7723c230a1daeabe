/*
 * Checks the request text that kelo builds for its operations. One test compares written requests
 * with hand-written JSON, which pins key order, nulls and number format. Another sends a list of
 * operations through write_request, the rpc reader and the rpc writer, and expects the same bytes
 * at the end. The last one samples which operations need the running app. The first two tests
 * share sample_filter, and its JSON twin kFilter has to change together with it.
 */
#include "operations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "rpc/protocol.h"

namespace {

using namespace kelo;

// The range spans exactly 30 days: 1790805600000 - 1788213600000 = 2592000000 ms. Category,
// client, app and search stay unset on purpose of the comparison, since kFilter expects null for
// them. Note that "none" is an ordinary string value here and goes out quoted, unlike those nulls.
activity::EntryFilter sample_filter() {
  activity::EntryFilter f;
  f.start_ms = 1788213600000;
  f.end_ms = 1790805600000;
  f.project_id = "none";
  f.status = "pending";
  f.billable = false;
  return f;
}

// Compact JSON for sample_filter(), spliced into the entriesList and report cases. It holds all
// nine keys in the order the writer must emit them, with no spaces, because the comparison is on
// whole strings.
constexpr const char* kFilter =
    R"({"startMs":1788213600000,"endMs":1790805600000,"categoryId":null,"projectId":"none","clientId":null,)"
    R"("app":null,"status":"pending","billable":false,"search":null})";

// Wraps an operation body in the envelope. The argument is inserted as it is, so it must already
// be a complete JSON object: {"kind":"hello"} becomes
// {"protocolVersion":2,"operation":{"kind":"hello"}}.
std::string request(const std::string& operation) {
  return R"({"protocolVersion":2,"operation":)" + operation + "}";
}

// Pins two ways of writing an untouched field in a patch: a plain optional goes out as null, while
// an unset Change leaves its key out altogether. A cleared Change also goes out as null, so for
// those fields a present null and an absent key mean different things.
TEST(RequestWriter, WritesKindFirstAndEveryKeyInItsOrder) {
  NewProject project;
  project.name = "Acme";
  project.color = "#75a4e5";
  project.hourly_rate = 85.5;

  // The expected patch has no clientId, description, dueDate or budgetValue key, while untouched
  // plain fields such as name and color appear as null. The rate must print as 120.0, not 120.
  ProjectPatch rate_only;
  rate_only.hourly_rate = Change<double>::set(120.0);

  ProjectPatch clear_client;
  // Clearing keeps the key and gives it null, so clientId heads the expected patch here, though it
  // is absent from the rate_only one.
  clear_client.client_id = Change<std::string>::clear();
  // JSON has no infinity, so the expected budgetValue is null, the same text that a cleared field
  // gives.
  clear_client.budget_value = Change<double>::set(std::numeric_limits<double>::infinity());

  // None of the keys is left out for this patch: the expected text carries all seven, six of them
  // null.
  EntryPatch status_only;
  status_only.status = "approved";

  ClientPatch archive;
  // A plain optional next to a Change: the expected text has archived and email with their values,
  // name as null, and no key for notes or the default rate.
  archive.archived = true;
  archive.email = Change<std::string>::set("a@b.c");

  NewCategory category;
  category.name = "Deep";
  category.color = "#56c2b1";
  category.counts_as_work = true;

  // Billable and review are both left alone but come out differently: billable as null, review as
  // false.
  NewEntry entry;
  entry.started_at = 1;
  entry.ended_at = 2;
  // The inner quotes must reach the request escaped as \"daily\", or the string would end early
  // and the JSON would be broken.
  entry.description = "Standup \"daily\"";

  // Each pair holds an operation and the body expected for it, without the envelope. Edge cases
  // sit among them: a missing focus label becomes null, an empty approve list becomes [], and an
  // untouched CategoryPatch still lists its eight keys as null.
  const std::pair<Operation, std::string> cases[] = {
      {op::hello(), R"({"kind":"hello"})"},
      {op::status(1788213600000), R"({"kind":"status","dayStart":1788213600000})"},
      {op::focus_start(std::nullopt), R"({"kind":"focusStart","label":null})"},
      {op::timer_rename("t2", "Lunch"), R"({"kind":"timerRename","timer":"t2","label":"Lunch"})"},
      {op::entries_list(sample_filter(), 50),
       std::string(R"({"kind":"entriesList","filter":)") + kFilter + R"(,"limit":50})"},
      {op::entry_create(entry),
       R"({"kind":"entryCreate","entry":{"startedAt":1,"endedAt":2,"description":"Standup \"daily\"",)"
       R"("categoryId":null,"projectId":null,"billable":null,"review":false}})"},
      {op::entries_edit({"a", "b"}, status_only),
       R"({"kind":"entriesEdit","entries":["a","b"],"patch":{"description":null,"categoryId":null,)"
       R"("projectId":null,"startedAt":null,"endedAt":null,"status":"approved","billable":null}})"},
      {op::entries_approve({}), R"({"kind":"entriesApprove","entries":[]})"},
      {op::report(sample_filter(), {1, 2, 3}, "project"),
       std::string(R"({"kind":"report","filter":)") + kFilter +
           R"(,"boundaries":[1,2,3],"groupBy":"project"})"},
      {op::project_create(project),
       R"({"kind":"projectCreate","project":{"clientId":null,"name":"Acme","color":"#75a4e5","description":null,)"
       R"("aiHints":null,"status":null,"dueDate":null,"budgetKind":null,"budgetValue":null,"budgetPeriod":null,)"
       R"("billableDefault":null,"hourlyRate":85.5}})"},
      {op::project_edit("Acme", rate_only),
       R"({"kind":"projectEdit","project":"Acme","patch":{"name":null,"color":null,"status":null,)"
       R"("budgetKind":null,"budgetPeriod":null,"billableDefault":null,"hourlyRate":120.0}})"},
      {op::project_edit("Acme", clear_client),
       R"({"kind":"projectEdit","project":"Acme","patch":{"clientId":null,"name":null,"color":null,"status":null,)"
       R"("budgetKind":null,"budgetValue":null,"budgetPeriod":null,"billableDefault":null}})"},
      {op::client_edit("Acme", archive),
       R"({"kind":"clientEdit","client":"Acme","patch":{"name":null,"email":"a@b.c","archived":true}})"},
      {op::category_create(category),
       R"({"kind":"categoryCreate","category":{"name":"Deep","color":"#56c2b1","description":null,)"
       R"("aiPrompt":null,"billableDefault":null,"countsAsWork":true,"sort":null}})"},
      {op::category_edit("Deep", CategoryPatch{}),
       R"({"kind":"categoryEdit","category":"Deep","patch":{"name":null,"color":null,"description":null,)"
       R"("aiPrompt":null,"billableDefault":null,"countsAsWork":null,"archived":null,"sort":null}})"},
      {op::settings_set("breaks.workMinutes", json::Value(45)),
       R"({"kind":"settingsSet","key":"breaks.workMinutes","value":45})"},
  };
  for (const auto& [operation, expected] : cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, so one run shows
    // all the bodies that differ.
    EXPECT_EQ(write_request(operation), request(expected));
  }
}

// Every operation kelo sends decodes with the desktop program's own request
// reader, and that reader's writer gives back the same bytes.
TEST(RequestWriter, EveryOperationDecodesOnTheServerSide) {
  // Fills the twelve fields seen in the first test's projectCreate body, so the reader meets real
  // values where that test mostly has nulls.
  NewProject project;
  project.name = "Acme";
  project.color = "#75a4e5";
  project.client_id = "Client";
  project.description = "d";
  project.ai_hints = "~/Code/acme";
  project.status = "active";
  project.due_date = 1790805600000;
  project.budget_kind = "hours";
  project.budget_value = 12.5;
  project.budget_period = "monthly";
  project.billable_default = true;
  project.hourly_rate = 90.0;

  // Mixes the three states of a Change in one patch: fields that are set, one that is cleared, and
  // others such as budget_value left unset.
  ProjectPatch patch;
  patch.client_id = Change<std::string>::set("");
  patch.description = Change<std::string>::clear();
  patch.due_date = Change<std::uint64_t>::set(5);
  patch.hourly_rate = Change<double>::set(1.25);

  NewClient client;
  client.name = "Initech";
  client.default_rate = 120.0;
  client.currency = "EUR";

  ClientPatch client_patch;
  client_patch.notes = Change<std::string>::set("n");
  client_patch.default_rate = Change<double>::clear();

  NewEntry entry;
  entry.started_at = 10;
  entry.ended_at = 20;
  entry.project_id = "Acme";
  entry.billable = true;

  EntryPatch entry_patch;
  entry_patch.started_at = 11;
  entry_patch.project_id = "none";

  NewCategory category;
  category.name = "Deep";
  category.color = "#56c2b1";

  CategoryPatch category_patch;
  // A false that was set is not the same as an untouched field, which the first test expects as
  // null.
  category_patch.archived = false;

  // The list is kept by hand. A new operation has to be added here and the count below raised,
  // since nothing in the test finds it otherwise.
  const std::vector<Operation> all{op::hello(),
                                   op::status(0),
                                   op::app_open(true),
                                   op::app_quit(),
                                   op::track_set(false),
                                   op::track_idle(15),
                                   op::focus_start("Writing"),
                                   op::focus_stop(),
                                   op::timers_list(),
                                   op::timer_create("Deep work"),
                                   op::timer_start("t1"),
                                   op::timer_pause("t1"),
                                   op::timer_reset("t1"),
                                   op::timer_rename("t1", "x"),
                                   op::timer_delete("t1"),
                                   op::entries_list(sample_filter(), 5000),
                                   op::entry_show("e"),
                                   op::entry_create(entry),
                                   op::entries_edit({"e1"}, entry_patch),
                                   op::entries_approve({"e1", "e2"}),
                                   op::entries_unapprove({"e1"}),
                                   op::entry_reject("e"),
                                   op::entry_split("e", 15),
                                   op::entry_merge("e1", "e2"),
                                   op::entries_delete({"e1"}),
                                   op::entries_rebuild(1, 2),
                                   op::entries_export(sample_filter(), "json"),
                                   op::report(sample_filter(), {1788213600000, 1790805600000}, "category"),
                                   op::projects_list(),
                                   op::project_show("Acme", 1, 2, 1),
                                   op::project_create(project),
                                   op::project_edit("Acme", patch),
                                   op::project_delete("Acme"),
                                   op::clients_list(),
                                   op::client_show("Initech"),
                                   op::client_create(client),
                                   op::client_edit("Initech", client_patch),
                                   op::client_delete("Initech"),
                                   op::categories_list(),
                                   op::category_create(category),
                                   op::category_edit("Deep", category_patch),
                                   op::category_delete("Deep"),
                                   op::settings_get(),
                                   op::settings_set("theme", json::Value("dark")),
                                   op::paths()};
  ASSERT_EQ(all.size(), 45u);
  for (const auto& operation : all) {
    const std::string body = write_request(operation);
    auto decoded = rpc::parse_request(body);
    // Has to be an ASSERT: the lines below dereference decoded, which holds no request when
    // parsing failed. The message shows the body beside the reader's error.
    ASSERT_TRUE(decoded.has_value()) << body << "\n" << decoded.error();
    EXPECT_EQ(rpc::kind_name(decoded->operation), operation.kind());
    // Equal bytes show that the reader dropped no key and that both writers agree on order and
    // number format. Comparing the kind alone would miss a lost field.
    EXPECT_EQ(rpc::write_request(*decoded), body);
  }
}

TEST(RequestWriter, OnlyTheFourAppOperationsNeedTheRunningProgram) {
  EXPECT_TRUE(needs_running_app(op::app_open(false)));
  EXPECT_TRUE(needs_running_app(op::app_quit()));
  EXPECT_TRUE(needs_running_app(op::focus_start(std::nullopt)));
  EXPECT_TRUE(needs_running_app(op::focus_stop()));
  // Three samples of the other side. Switching tracking and asking for the status count as
  // possible without the running program.
  EXPECT_FALSE(needs_running_app(op::hello()));
  EXPECT_FALSE(needs_running_app(op::track_set(true)));
  EXPECT_FALSE(needs_running_app(op::status(0)));
}

}  // namespace
