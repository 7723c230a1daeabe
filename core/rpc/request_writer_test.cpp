/*
 * Checks the request text that rpc::write_request produces. The first test compares a set of
 * operations with literal JSON, the second sends 45 operations through write_request,
 * parse_request and write_request again, and the third looks at needs_running_app. The helpers
 * build the shared filter, the envelope around an expected operation and the patch values. Text
 * comparisons are on whole strings, so key order, nulls and number formatting all count.
 */
#include <gtest/gtest.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>
#include <limits>

#include "rpc/operation.h"
#include "rpc/protocol.h"

namespace {

namespace op = rpc::op;

// Five fields are set and four left empty, which gives kFilter its four nulls. billable is false
// rather than empty, so the text shows false and not null. Changing a value here means changing
// kFilter too.
activity::EntryFilter sample_filter() {
  activity::EntryFilter f;
  f.start_ms = 1788213600000;
  f.end_ms = 1790805600000;
  f.project_id = "none";
  f.status = "pending";
  f.billable = false;
  return f;
}

constexpr const char* kFilter =
    R"({"startMs":1788213600000,"endMs":1790805600000,"categoryId":null,"projectId":"none","clientId":null,)"
    R"("app":null,"status":"pending","billable":false,"search":null})";

// The version is a literal 2, while write_request below takes kProtocolVersion, so raising the
// constant makes the first test fail until this text is changed as well.
std::string request(const std::string& operation) {
  return R"({"protocolVersion":2,"operation":)" + operation + "}";
}

std::string write_request(rpc::Operation operation) {
  return rpc::write_request(rpc::Request{rpc::kProtocolVersion, std::move(operation)});
}

// A clearable patch field given a value.
template <class T>
projects::Clearable<T> set(T value) {
  // A clearable field has three states, and the patch cases below show how each is written: an
  // untouched field leaves its key out, a cleared one writes null, and one with a value writes the
  // value.
  return projects::Clearable<T>(std::in_place, std::move(value));
}
template <class T>
projects::Clearable<T> cleared() {
  // std::in_place makes the field itself present with nothing inside. That separates clearing from
  // leaving the field alone, where no key is written.
  return projects::Clearable<T>(std::in_place, std::nullopt);
}

// kelo writes its requests with these bytes; the program's tests read them.
TEST(RequestWriter, WritesKindFirstAndEveryKeyInItsOrder) {
  projects::NewProject project;
  project.name = "Acme";
  project.color = "#75a4e5";
  project.hourly_rate = 85.5;

  // The clearable hourlyRate is set and so appears, while the untouched clientId is missing; plain
  // fields such as name appear as null. The rate is written as 120.0, with the fraction kept for a
  // double.
  projects::UpdateProject rate_only;
  rate_only.hourly_rate = set(120.0);

  projects::UpdateProject clear_client;
  clear_client.client_id = cleared<std::string>();
  // JSON has no infinity, so this value is written as budgetValue null, the same text that
  // clearing a field gives.
  clear_client.budget_value = set(std::numeric_limits<double>::infinity());

  // An entry patch leaves no key out: all seven are written, with null for the six that are not
  // set.
  activity::UpdateTimeEntry status_only;
  status_only.status = "approved";

  projects::UpdateClient archive;
  // email is clearable and set. The clearable notes and default_rate are untouched and so missing
  // from the expected text, while the plain name is there as null.
  archive.archived = true;
  archive.email = set<std::string>("a@b.c");

  projects::NewCategory category;
  category.name = "Deep";
  category.color = "#56c2b1";
  category.counts_as_work = true;

  // The inner quotes of the description must come out escaped in the JSON. review is written as
  // false although it is not set here, unlike billable, which becomes null.
  activity::NewTimeEntry entry;
  entry.started_at = 1;
  entry.ended_at = 2;
  entry.description = "Standup \"daily\"";

  // Empty input is still written in full: EntriesApprove without entries gives [], and the empty
  // category patch gives eight keys that are all null.
  const std::pair<rpc::Operation, std::string> cases[] = {
      {op::Hello{}, R"({"kind":"hello"})"},
      {op::Status{.day_start = 1788213600000}, R"({"kind":"status","dayStart":1788213600000})"},
      {op::FocusStart{.label = std::nullopt}, R"({"kind":"focusStart","label":null})"},
      {op::TimerRename{.timer = "t2", .label = "Lunch"},
       R"({"kind":"timerRename","timer":"t2","label":"Lunch"})"},
      {op::EntriesList{.filter = sample_filter(), .limit = 50},
       std::string(R"({"kind":"entriesList","filter":)") + kFilter + R"(,"limit":50})"},
      {op::EntryCreate{.entry = entry},
       R"({"kind":"entryCreate","entry":{"startedAt":1,"endedAt":2,"description":"Standup \"daily\"",)"
       R"("categoryId":null,"projectId":null,"billable":null,"review":false}})"},
      {op::EntriesEdit{.entries = {"a", "b"}, .patch = status_only},
       R"({"kind":"entriesEdit","entries":["a","b"],"patch":{"description":null,"categoryId":null,)"
       R"("projectId":null,"startedAt":null,"endedAt":null,"status":"approved","billable":null}})"},
      {op::EntriesApprove{.entries = {}}, R"({"kind":"entriesApprove","entries":[]})"},
      {op::Report{.filter = sample_filter(), .boundaries = {1, 2, 3}, .group_by = "project"},
       std::string(R"({"kind":"report","filter":)") + kFilter +
           R"(,"boundaries":[1,2,3],"groupBy":"project"})"},
      {op::ProjectCreate{.project = project},
       R"({"kind":"projectCreate","project":{"clientId":null,"name":"Acme","color":"#75a4e5","description":null,)"
       R"("aiHints":null,"status":null,"dueDate":null,"budgetKind":null,"budgetValue":null,"budgetPeriod":null,)"
       R"("billableDefault":null,"hourlyRate":85.5}})"},
      {op::ProjectEdit{.project = "Acme", .patch = rate_only},
       R"({"kind":"projectEdit","project":"Acme","patch":{"name":null,"color":null,"status":null,)"
       R"("budgetKind":null,"budgetPeriod":null,"billableDefault":null,"hourlyRate":120.0}})"},
      {op::ProjectEdit{.project = "Acme", .patch = clear_client},
       R"({"kind":"projectEdit","project":"Acme","patch":{"clientId":null,"name":null,"color":null,"status":null,)"
       R"("budgetKind":null,"budgetValue":null,"budgetPeriod":null,"billableDefault":null}})"},
      {op::ClientEdit{.client = "Acme", .patch = archive},
       R"({"kind":"clientEdit","client":"Acme","patch":{"name":null,"email":"a@b.c","archived":true}})"},
      {op::CategoryCreate{.category = category},
       R"({"kind":"categoryCreate","category":{"name":"Deep","color":"#56c2b1","description":null,)"
       R"("aiPrompt":null,"billableDefault":null,"countsAsWork":true,"sort":null}})"},
      {op::CategoryEdit{.category = "Deep", .patch = projects::UpdateCategory{}},
       R"({"kind":"categoryEdit","category":"Deep","patch":{"name":null,"color":null,"description":null,)"
       R"("aiPrompt":null,"billableDefault":null,"countsAsWork":null,"archived":null,"sort":null}})"},
      {op::SettingsSet{.key = "breaks.workMinutes", .value = json::Value(45)},
       R"({"kind":"settingsSet","key":"breaks.workMinutes","value":45})"},
  };
  for (const auto& [operation, expected] : cases) {
    // The comparison is on bytes and not on parsed values, so moving a key or writing 120 for
    // 120.0 fails the case.
    EXPECT_EQ(write_request(operation), request(expected));
  }
}

// Every operation kelo sends decodes with the desktop program's own request
// reader, and that reader's writer gives back the same bytes.
TEST(RequestWriter, EveryOperationDecodesOnTheServerSide) {
  projects::NewProject project;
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

  // Mixes an empty string, a cleared field, an integer and a double. The empty client_id must stay
  // "" on the way back and not turn into null, which would read as cleared.
  projects::UpdateProject patch;
  patch.client_id = set<std::string>("");
  patch.description = cleared<std::string>();
  patch.due_date = set<std::uint64_t>(5);
  patch.hourly_rate = set(1.25);

  projects::NewClient client;
  client.name = "Initech";
  client.default_rate = 120.0;
  client.currency = "EUR";

  projects::UpdateClient client_patch;
  client_patch.notes = set<std::string>("n");
  client_patch.default_rate = cleared<double>();

  activity::NewTimeEntry entry;
  entry.started_at = 10;
  entry.ended_at = 20;
  entry.project_id = "Acme";
  entry.billable = true;

  activity::UpdateTimeEntry entry_patch;
  entry_patch.started_at = 11;
  entry_patch.project_id = "none";

  projects::NewCategory category;
  category.name = "Deep";
  category.color = "#56c2b1";

  projects::UpdateCategory category_patch;
  // false has to survive as a value of its own, distinct from the null written for a flag that is
  // not given.
  category_patch.archived = false;

  const std::vector<rpc::Operation> all{
      op::Hello{},
      op::Status{.day_start = 0},
      op::AppOpen{.review = true},
      op::AppQuit{},
      op::TrackSet{.enabled = false},
      op::TrackIdle{.minutes = 15},
      op::FocusStart{.label = "Writing"},
      op::FocusStop{},
      op::TimersList{},
      op::TimerCreate{.label = "Deep work"},
      op::TimerStart{.timer = "t1"},
      op::TimerPause{.timer = "t1"},
      op::TimerReset{.timer = "t1"},
      op::TimerRename{.timer = "t1", .label = "x"},
      op::TimerDelete{.timer = "t1"},
      op::EntriesList{.filter = sample_filter(), .limit = 5000},
      op::EntryShow{.entry = "e"},
      op::EntryCreate{.entry = entry},
      op::EntriesEdit{.entries = {"e1"}, .patch = entry_patch},
      op::EntriesApprove{.entries = {"e1", "e2"}},
      op::EntriesUnapprove{.entries = {"e1"}},
      op::EntryReject{.entry = "e"},
      op::EntrySplit{.entry = "e", .at = 15},
      op::EntryMerge{.entry = "e1", .other = "e2"},
      op::EntriesDelete{.entries = {"e1"}},
      op::EntriesRebuild{.from = 1, .to = 2},
      op::EntriesExport{.filter = sample_filter(), .format = "json"},
      op::Report{
          .filter = sample_filter(), .boundaries = {1788213600000, 1790805600000}, .group_by = "category"},
      op::ProjectsList{},
      op::ProjectShow{.project = "Acme", .range_start = 1, .range_end = 2, .month_start = 1},
      op::ProjectCreate{.project = project},
      op::ProjectEdit{.project = "Acme", .patch = patch},
      op::ProjectDelete{.project = "Acme"},
      op::ClientsList{},
      op::ClientShow{.client = "Initech"},
      op::ClientCreate{.client = client},
      op::ClientEdit{.client = "Initech", .patch = client_patch},
      op::ClientDelete{.client = "Initech"},
      op::CategoriesList{},
      op::CategoryCreate{.category = category},
      op::CategoryEdit{.category = "Deep", .patch = category_patch},
      op::CategoryDelete{.category = "Deep"},
      op::SettingsGet{},
      op::SettingsSet{.key = "theme", .value = json::Value("dark")},
      op::Paths{}};
  // Guards the length of the list: an operation added above needs this count raised as well.
  ASSERT_EQ(all.size(), 45u);
  for (const auto& operation : all) {
    const std::string body = write_request(operation);
    auto decoded = rpc::parse_request(body);
    // Stops the test on failure, since the lines below dereference decoded; the message shows the
    // body and the reader's error.
    ASSERT_TRUE(decoded.has_value()) << body << "\n" << decoded.error();
    EXPECT_EQ(rpc::kind_name(decoded->operation), rpc::kind_name(operation));
    // A value lost or altered in decoding shows up as different bytes, so Operation needs no
    // equality operator for this check. For EntrySplit, for example, at must come back as 15.
    EXPECT_EQ(rpc::write_request(*decoded), body);
  }
}

TEST(RequestWriter, OnlyTheFourAppOperationsNeedTheRunningProgram) {
  EXPECT_TRUE(rpc::needs_running_app(op::AppOpen{.review = false}));
  EXPECT_TRUE(rpc::needs_running_app(op::AppQuit{}));
  EXPECT_TRUE(rpc::needs_running_app(op::FocusStart{.label = std::nullopt}));
  EXPECT_TRUE(rpc::needs_running_app(op::FocusStop{}));
  // These three are samples of the 41 operations in the list above that are not among the four.
  EXPECT_FALSE(rpc::needs_running_app(op::Hello{}));
  EXPECT_FALSE(rpc::needs_running_app(op::TrackSet{.enabled = true}));
  EXPECT_FALSE(rpc::needs_running_app(op::Status{.day_start = 0}));
}

}  // namespace
