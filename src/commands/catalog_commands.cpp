// The catalog commands (categories, projects, clients, project tools, rule
// suggestions): decode, lock, call the catalog's command body on the locked
// connection, release, answer. Deleting a category or a project is the
// undoable history operation and tells the windows that entries changed.
#include <string>
#include <vector>

#include "activity/clock.h"
#include "activity/history/deletion.h"
#include "ai/rule_suggestion.h"
#include "app/notifiers.h"
#include "commands/locked.h"
#include "commands/registry.h"
#include "projects/catalog_commands.h"
#include "projects/catalog_json.h"
#include "util/try.h"

namespace commands {

namespace {

using activity::ActivityStore;
namespace body = commands::catalog;

std::int64_t now() { return std::max<std::int64_t>(0, activity::now_ms()); }

template <class F>
Answer on_store(const Call& call, F&& f) {
  return locked(call.state().store, [&](ActivityStore& s) { return answer(f(s.connection)); });
}

template <class F>
Answer on_reader(const Call& call, F&& f) {
  return locked(call.state().reader, [&](db::Connection& c) { return answer(f(c)); });
}

// A command without arguments that reads through one body.
Handler list(commands::Reply (*read)(db::Connection&)) {
  return [read](const Call& call) { return on_store(call, read); };
}

template <class Record>
Handler create(std::string_view key, commands::Reply (*write)(db::Connection&, const Record&, std::int64_t)) {
  return [key, write](const Call& call) -> Answer {
    const auto record = TRY(call.arg<Record>(key));
    const std::int64_t at = now();
    return on_store(call, [&](db::Connection& c) { return write(c, record, at); });
  };
}

template <class Patch>
Handler update(commands::Reply (*write)(db::Connection&, std::string_view, const Patch&, std::int64_t)) {
  return [write](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    const auto patch = TRY(call.arg<Patch>("patch"));
    const std::int64_t at = now();
    return on_store(call, [&](db::Connection& c) { return write(c, id, patch, at); });
  };
}

// Deleting a category or a project: the undoable history operation.
Handler delete_with_undo(bool category) {
  return [category](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    const std::int64_t at = now();
    TRY(locked(call.state().store, [&](ActivityStore& s) {
      const std::vector<std::string> no_entries;
      return activity::history::delete_with_undo(s, no_entries, category ? std::optional(id) : std::nullopt,
                                                 category ? std::nullopt : std::optional(id), at);
    }));
    lib::notify_entries_changed(call.app());
    return Response::null();
  };
}

Answer delete_client(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const std::int64_t at = now();
  return on_store(call, [&](db::Connection& c) { return body::delete_client(c, id, at); });
}

Answer dismiss_project_suggestion(const Call& call) {
  const auto key = TRY(call.arg<std::string>("key"));
  return on_store(call, [&](db::Connection& c) { return body::dismiss_project_suggestion(c, key); });
}

Answer import_projects_csv(const Call& call) {
  const auto text = TRY(call.arg<std::string>("text"));
  const std::int64_t at = now();
  return on_store(call, [&](db::Connection& c) { return body::import_projects_csv(c, text, at); });
}

Answer resolve_rule_suggestion(const Call& call) {
  const auto suggestion = TRY(call.arg<ai::store::RuleSuggestion>("suggestion"));
  const auto accept = TRY(call.arg<bool>("accept"));
  const std::int64_t at = now();
  return on_store(
      call, [&](db::Connection& c) { return body::resolve_rule_suggestion(c, suggestion, accept, at); });
}

Answer project_stats(const Call& call) {
  const auto range_start = TRY(call.arg<std::uint64_t>("rangeStart"));
  const auto range_end = TRY(call.arg<std::uint64_t>("rangeEnd"));
  const auto month_start = TRY(call.arg<std::uint64_t>("monthStart"));
  return on_reader(
      call, [&](db::Connection& c) { return body::project_stats(c, range_start, range_end, month_start); });
}

Answer project_rules(const Call& call) {
  const auto project = TRY(call.arg<std::string>("projectId"));
  return on_reader(call, [&](db::Connection& c) { return body::project_rules(c, project); });
}

Answer preview_project_hints(const Call& call) {
  const auto hints = TRY(call.arg<std::string>("hints"));
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  return on_reader(call, [&](db::Connection& c) { return body::preview_project_hints(c, hints, since); });
}

Answer discover_projects(const Call& call) {
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  return on_reader(call, [&](db::Connection& c) { return body::discover_projects(c, since); });
}

}  // namespace

void add_catalog_commands(Registry& r) {
  r.add("list_categories", list(body::list_categories));
  r.add("create_category", create<projects::NewCategory>("category", body::create_category));
  r.add("update_category", update<projects::UpdateCategory>(body::update_category));
  r.add("delete_category", delete_with_undo(true));
  r.add("list_projects", list(body::list_projects));
  r.add("create_project", create<projects::NewProject>("project", body::create_project));
  r.add("update_project", update<projects::UpdateProject>(body::update_project));
  r.add("delete_project", delete_with_undo(false));
  r.add("project_stats", project_stats);
  r.add("project_rules", project_rules);
  r.add("preview_project_hints", preview_project_hints);
  r.add("discover_projects", discover_projects);
  r.add("dismiss_project_suggestion", dismiss_project_suggestion);
  r.add("import_projects_csv", import_projects_csv);
  r.add("list_clients", list(body::list_clients));
  r.add("create_client", create<projects::NewClient>("client", body::create_client));
  r.add("update_client", update<projects::UpdateClient>(body::update_client));
  r.add("delete_client", delete_client);
  r.add("resolve_rule_suggestion", resolve_rule_suggestion);
}

}  // namespace commands
