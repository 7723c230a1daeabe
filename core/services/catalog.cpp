/*
 * Carries out the operations on categories, projects, clients and their rules by passing a body to
 * on_reader or on_store. Bodies that change data use the store and the others use the reading
 * connection, so a body that begins to write must move to on_store. A function that needs several
 * queries runs them in one body and so takes its lock once. The bodies capture arguments by
 * reference, which works because the helper runs them before it returns.
 */
#include "services/catalog.h"

#include <algorithm>

#include "activity/history/deletion.h"
#include "activity/kv_settings.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "services/access.h"
#include "util/try.h"

namespace services {

namespace {

using projects::instant_from_unsigned;

// A record read by id, absent when it is missing or soft-deleted.
template <class T>
db::Result<std::optional<T>> live(db::Result<T> record) {
  // Only the no-rows error turns into absence; any other database error is passed on, so a failed
  // read is not mistaken for a missing record.
  if (!record) {
    if (record.error().is_no_rows()) return std::optional<T>();
    return std::unexpected(std::move(record).error());
  }
  if (record->deleted_at) return std::optional<T>();
  return std::optional<T>(std::move(*record));
}

}  // namespace

Result<std::vector<projects::Category>> list_categories(AppState& state) {
  return on_reader(state, [](db::Connection& conn) { return projects::list_categories(conn); });
}

Result<projects::Category> create_category(AppState& state, const projects::NewCategory& category,
                                           std::int64_t now) {
  // The time comes from the caller and is handed through, here and in the other writes; nothing in
  // these functions reads a clock.
  return on_store(state, [&](activity::ActivityStore& s) {
    return projects::create_category(s.connection, category, now);
  });
}

Result<projects::Category> update_category(AppState& state, std::string_view id,
                                           const projects::UpdateCategory& patch, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return projects::update_category(s.connection, id, patch, now);
  });
}

Result<void> delete_category(AppState& state, std::string_view id, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    // The category goes in the third argument and the project in the fourth, with nullopt in the
    // other. Both places accept a string or nullopt, so swapping them would still compile.
    return activity::history::delete_with_undo(s, {}, std::string(id), std::nullopt, now);
  });
}

Result<std::vector<projects::Project>> list_projects(AppState& state) {
  return on_reader(state, [](db::Connection& conn) { return projects::list_projects(conn); });
}

Result<ProjectView> show_project(AppState& state, std::string_view id, std::uint64_t range_start,
                                 std::uint64_t range_end, std::uint64_t month_start) {
  // The return type is spelled out because the body returns a plain view on success and an error
  // through TRY, and on_reader takes its own result type from it.
  return on_reader(state, [&](db::Connection& conn) -> db::Result<ProjectView> {
    ProjectView view;
    view.project = TRY(live(projects::get_project(conn, id)));
    // A missing or deleted project is a success with an empty view.project, so callers must test
    // that field. Rules and stats are not read in that case.
    if (!view.project) return view;
    // Stats are collected for the whole catalog and the one wanted is picked out below, so showing
    // one project costs as much as project_stats.
    const auto stats = TRY(projects::collect_project_stats(conn, instant_from_unsigned(range_start),
                                                           instant_from_unsigned(range_end),
                                                           instant_from_unsigned(month_start)));
    auto mine = std::find_if(stats.begin(), stats.end(), [&](const auto& s) { return s.project_id == id; });
    // Without a matching row view.stats keeps its initial value, and the call still succeeds.
    if (mine != stats.end()) view.stats = *mine;
    view.rules = TRY(projects::list_project_rules(conn, id));
    return view;
  });
}

Result<projects::Project> create_project(AppState& state, const projects::NewProject& project,
                                         std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return projects::create_project(s.connection, project, now);
  });
}

Result<projects::Project> update_project(AppState& state, std::string_view id,
                                         const projects::UpdateProject& patch, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return projects::update_project(s.connection, id, patch, now);
  });
}

Result<void> delete_project(AppState& state, std::string_view id, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    // The mirror of delete_category: the project id fills the fourth argument and the category
    // place stays nullopt.
    return activity::history::delete_with_undo(s, {}, std::nullopt, std::string(id), now);
  });
}

Result<std::vector<projects::Client>> list_clients(AppState& state) {
  return on_reader(state, [](db::Connection& conn) { return projects::list_clients(conn); });
}

Result<ClientView> show_client(AppState& state, std::string_view id) {
  return on_reader(state, [&](db::Connection& conn) -> db::Result<ClientView> {
    ClientView view;
    view.client = TRY(live(projects::get_client(conn, id)));
    // Unlike show_project, this does not stop when the client is absent: the view then has no
    // client but still lists projects that carry its id.
    view.projects = TRY(projects::list_projects(conn));
    // The full project list is filtered in memory; projects linked to another client are dropped.
    std::erase_if(view.projects, [&](const projects::Project& p) { return p.client_id != id; });
    return view;
  });
}

Result<projects::Client> create_client(AppState& state, const projects::NewClient& client, std::int64_t now) {
  return on_store(
      state, [&](activity::ActivityStore& s) { return projects::create_client(s.connection, client, now); });
}

Result<projects::Client> update_client(AppState& state, std::string_view id,
                                       const projects::UpdateClient& patch, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return projects::update_client(s.connection, id, patch, now);
  });
}

Result<void> delete_client(AppState& state, std::string_view id, std::int64_t now) {
  // Clients are removed by projects::delete_client directly, not through delete_with_undo as
  // categories and projects are.
  return on_store(state,
                  [&](activity::ActivityStore& s) { return projects::delete_client(s.connection, id, now); });
}

Result<Names> load_names(AppState& state) {
  return on_reader(state, [](db::Connection& conn) -> db::Result<Names> {
    // One flat list of id and name pairs: categories first, then projects, then clients. Nothing
    // in a pair tells its kind, so a lookup has to go by id.
    Names names;
    // Each list is a temporary owned by its loop, so the strings can be moved out instead of
    // copied.
    for (auto& c : TRY(projects::list_categories(conn)))
      names.emplace_back(std::move(c.id), std::move(c.name));
    for (auto& p : TRY(projects::list_projects(conn))) names.emplace_back(std::move(p.id), std::move(p.name));
    for (auto& c : TRY(projects::list_clients(conn))) names.emplace_back(std::move(c.id), std::move(c.name));
    return names;
  });
}

Result<std::vector<projects::ProjectStats>> project_stats(AppState& state, std::uint64_t range_start,
                                                          std::uint64_t range_end,
                                                          std::uint64_t month_start) {
  // No explicit return type is needed here: the single return already yields the database result
  // that on_reader unwraps.
  return on_reader(state, [&](db::Connection& conn) {
    return projects::collect_project_stats(conn, instant_from_unsigned(range_start),
                                           instant_from_unsigned(range_end),
                                           instant_from_unsigned(month_start));
  });
}

Result<std::vector<projects::ProjectRule>> project_rules(AppState& state, std::string_view project_id) {
  return on_reader(state,
                   [&](db::Connection& conn) { return projects::list_project_rules(conn, project_id); });
}

Result<projects::HintPreview> preview_project_hints(AppState& state, std::string_view hints,
                                                    std::uint64_t since_ms) {
  return on_reader(state, [&](db::Connection& conn) {
    // Takes the hints as text from the caller, so they can be tried out before any project stores
    // them.
    return projects::preview_project_hints(conn, hints, instant_from_unsigned(since_ms));
  });
}

Result<std::vector<projects::ProjectCandidate>> discover_projects(AppState& state, std::uint64_t since_ms) {
  return on_reader(state, [&](db::Connection& conn) {
    return projects::discover_candidates(conn, instant_from_unsigned(since_ms));
  });
}

Result<void> dismiss_project_suggestion(AppState& state, std::string_view key) {
  // A dismissal is recorded through the store's connection, so it takes the store lock although it
  // returns no data.
  return on_store(
      state, [&](activity::ActivityStore& s) { return activity::dismiss_suggestion_key(s.connection, key); });
}

Result<projects::CsvImportReport> import_projects_csv(AppState& state, std::string_view text,
                                                      std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    // The whole import runs under one hold of the store lock, so other users of the store wait
    // until it ends; a long text means a long wait.
    return projects::import_projects_csv(s.connection, text, now);
  });
}

Result<void> resolve_rule_suggestion(AppState& state, const ai::store::RuleSuggestion& suggestion,
                                     bool accept, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    // Accepting and rejecting take the same path, with the accept flag passed down, so a rejection
    // needs the store as well.
    return ai::store::apply_rule_suggestion(s.connection, suggestion, accept, now);
  });
}

}  // namespace services
