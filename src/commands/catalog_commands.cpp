// The catalog commands (categories, projects, clients, project tools, rule
// suggestions): decode, call the catalog's typed operation (which takes and
// releases its lock), answer its record as JSON or its error's message.
// Deleting a category or a project is the undoable history operation and
// tells the windows that entries changed.
#include <string>
#include <vector>

#include "activity/clock.h"
#include "ai/rule_suggestion.h"
#include "app/notifiers.h"
#include "commands/registry.h"
#include "commands/reply.h"
#include "projects/catalog_json.h"
#include "projects/project_tools.h"
#include "services/catalog.h"
#include "util/try.h"

namespace commands {

namespace {

// Builds the handler of a command without arguments that answers an array. T ties the reader to
// the writer, so pairing a category reader with a project writer does not compile. The two
// function pointers are captured by value because the handler outlives this call.
template <class T>
Handler list(services::Result<std::vector<T>> (*read)(AppState&), json::Value (*write)(const T&)) {
  return [read, write](const Call& call) {
    return reply(read(call.state()), [&](const std::vector<T>& records) { return array_of(records, write); });
  };
}

// Builds the handler that decodes one record under `key`, stores it and answers the stored form.
// Callers name only Record; T follows from the functions passed. The handler keeps `key` as a
// view, so it must point to text that lives as long as the registry, such as a string literal.
template <class Record, class T>
Handler create(std::string_view key, services::Result<T> (*write)(AppState&, const Record&, std::int64_t),
               json::Value (*to_json)(const T&)) {
  // The return type is spelled out because the early error return of TRY and the final reply need
  // not have the same type.
  return [key, write, to_json](const Call& call) -> Answer {
    const auto record = TRY(call.arg<Record>(key));
    return reply(write(call.state(), record, now()), to_json);
  };
}

// Like create, but with the id and the changes as separate arguments, "id" and "patch". Both are
// decoded before call.state(), so a malformed patch touches nothing, and when both are bad the
// error names the id.
template <class Patch, class T>
Handler update(services::Result<T> (*write)(AppState&, std::string_view, const Patch&, std::int64_t),
               json::Value (*to_json)(const T&)) {
  return [write, to_json](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    const auto patch = TRY(call.arg<Patch>("patch"));
    return reply(write(call.state(), id, patch, now()), to_json);
  };
}

// Deleting a category or a project: the undoable history operation.
Handler delete_with_undo(services::Result<void> (*remove)(AppState&, std::string_view, std::int64_t)) {
  return [remove](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    // A failed removal returns here with its error, so the windows are told of changed entries
    // only after a real deletion.
    TRY(reply(remove(call.state(), id, now())));
    lib::notify_entries_changed(call.app());
    return Response::null();
  };
}

// Not built with delete_with_undo: this one sends no entries notification.
Answer delete_client(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  return reply(services::delete_client(call.state(), id, now()));
}

Answer dismiss_project_suggestion(const Call& call) {
  const auto key = TRY(call.arg<std::string>("key"));
  return reply(services::dismiss_project_suggestion(call.state(), key));
}

// The file's content arrives as a JSON string argument; a raw bytes payload is refused by arg().
Answer import_projects_csv(const Call& call) {
  const auto text = TRY(call.arg<std::string>("text"));
  return reply(services::import_projects_csv(call.state(), text, now()), serialize_csv_import);
}

// The page sends back the whole suggestion, not an id, together with its decision. Accepting and
// declining go through the same operation, told apart by `accept`.
Answer resolve_rule_suggestion(const Call& call) {
  const auto suggestion = TRY(call.arg<ai::store::RuleSuggestion>("suggestion"));
  const auto accept = TRY(call.arg<bool>("accept"));
  return reply(services::resolve_rule_suggestion(call.state(), suggestion, accept, now()));
}

// All three bounds are required and come from the page; no clock is read here, so the caller
// decides which range and which month are meant.
Answer project_stats(const Call& call) {
  const auto range_start = TRY(call.arg<std::uint64_t>("rangeStart"));
  const auto range_end = TRY(call.arg<std::uint64_t>("rangeEnd"));
  const auto month_start = TRY(call.arg<std::uint64_t>("monthStart"));
  return reply(services::project_stats(call.state(), range_start, range_end, month_start),
               serialize_project_stats);
}

Answer project_rules(const Call& call) {
  const auto project = TRY(call.arg<std::string>("projectId"));
  return reply(services::project_rules(call.state(), project), serialize_project_rules);
}

// Takes the hints as text from the call, not from a stored project, so hints can be tried before
// they are saved.
Answer preview_project_hints(const Call& call) {
  const auto hints = TRY(call.arg<std::string>("hints"));
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  return reply(services::preview_project_hints(call.state(), hints, since), serialize_hint_preview);
}

Answer discover_projects(const Call& call) {
  const auto since = TRY(call.arg<std::uint64_t>("sinceMs"));
  return reply(services::discover_projects(call.state(), since), serialize_candidates);
}

}  // namespace

// Binds the names the page calls to their handlers; a renamed string breaks the page's call
// without a compile error. The reads are Async and leave the dispatcher free, while the commands
// that change the catalog run in the dispatcher.
void add_catalog_commands(Registry& r) {
  r.add("list_categories", list(services::list_categories, serialize_category), Mode::Async);
  r.add("create_category",
        create<projects::NewCategory>("category", services::create_category, serialize_category));
  r.add("update_category", update<projects::UpdateCategory>(services::update_category, serialize_category));
  r.add("delete_category", delete_with_undo(services::delete_category));
  r.add("list_projects", list(services::list_projects, serialize_project), Mode::Async);
  r.add("create_project",
        create<projects::NewProject>("project", services::create_project, serialize_project));
  r.add("update_project", update<projects::UpdateProject>(services::update_project, serialize_project));
  r.add("delete_project", delete_with_undo(services::delete_project));
  r.add("project_stats", project_stats, Mode::Async);
  r.add("project_rules", project_rules, Mode::Async);
  r.add("preview_project_hints", preview_project_hints, Mode::Async);
  r.add("discover_projects", discover_projects, Mode::Async);
  r.add("dismiss_project_suggestion", dismiss_project_suggestion);
  r.add("import_projects_csv", import_projects_csv);
  r.add("list_clients", list(services::list_clients, serialize_client), Mode::Async);
  r.add("create_client", create<projects::NewClient>("client", services::create_client, serialize_client));
  r.add("update_client", update<projects::UpdateClient>(services::update_client, serialize_client));
  r.add("delete_client", delete_client);
  r.add("resolve_rule_suggestion", resolve_rule_suggestion);
}

}  // namespace commands
