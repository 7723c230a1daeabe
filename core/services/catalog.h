// The catalog operations over AppState, shared by the socket and the web
// interface's commands: categories, projects and clients (list, show, create,
// edit, delete), the names map, and the projects screen's tools (statistics,
// rules, hint preview, discovery, CSV import, rule suggestions). Writes and
// the lists run on the store under its lock; the names map, the single-record
// views, statistics, rules, preview and discovery read on the reading
// connection. Records are named by id; callers that accept names resolve them
// first (services/resolve.h). Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/rule_suggestion.h"
#include "projects/catalog.h"
#include "projects/csv_import.h"
#include "projects/discovery.h"
#include "projects/project_store.h"
#include "projects/project_tools.h"
#include "projects/rules.h"
#include "services/error.h"

class AppState;

namespace services {

Result<std::vector<projects::Category>> list_categories(AppState& state);
Result<projects::Category> create_category(AppState& state, const projects::NewCategory& category,
                                           std::int64_t now);
Result<projects::Category> update_category(AppState& state, std::string_view id,
                                           const projects::UpdateCategory& patch, std::int64_t now);
// With one undo item; its entries lose the category.
Result<void> delete_category(AppState& state, std::string_view id, std::int64_t now);

Result<std::vector<projects::Project>> list_projects(AppState& state);
// One project with its statistics over the ranges and its rules. `project`
// is absent when the id names no live project (deleted since it was named).
struct ProjectView {
  std::optional<projects::Project> project;
  std::optional<projects::ProjectStats> stats;
  std::vector<projects::ProjectRule> rules;
};
Result<ProjectView> show_project(AppState& state, std::string_view id, std::uint64_t range_start,
                                 std::uint64_t range_end, std::uint64_t month_start);
Result<projects::Project> create_project(AppState& state, const projects::NewProject& project,
                                         std::int64_t now);
Result<projects::Project> update_project(AppState& state, std::string_view id,
                                         const projects::UpdateProject& patch, std::int64_t now);
// With one undo item; its entries lose the project.
Result<void> delete_project(AppState& state, std::string_view id, std::int64_t now);

Result<std::vector<projects::Client>> list_clients(AppState& state);
// One client and its live projects; `client` absent when the id names no
// live client.
struct ClientView {
  std::optional<projects::Client> client;
  std::vector<projects::Project> projects;
};
Result<ClientView> show_client(AppState& state, std::string_view id);
Result<projects::Client> create_client(AppState& state, const projects::NewClient& client, std::int64_t now);
Result<projects::Client> update_client(AppState& state, std::string_view id,
                                       const projects::UpdateClient& patch, std::int64_t now);
Result<void> delete_client(AppState& state, std::string_view id, std::int64_t now);

// Every live category, project and client id with its name, in that order.
using Names = std::vector<std::pair<std::string, std::string>>;
Result<Names> load_names(AppState& state);

// The projects screen's tools. Instants beyond the signed range mean "the far
// future".
Result<std::vector<projects::ProjectStats>> project_stats(AppState& state, std::uint64_t range_start,
                                                          std::uint64_t range_end, std::uint64_t month_start);
Result<std::vector<projects::ProjectRule>> project_rules(AppState& state, std::string_view project_id);
Result<projects::HintPreview> preview_project_hints(AppState& state, std::string_view hints,
                                                    std::uint64_t since_ms);
Result<std::vector<projects::ProjectCandidate>> discover_projects(AppState& state, std::uint64_t since_ms);
Result<void> dismiss_project_suggestion(AppState& state, std::string_view key);
Result<projects::CsvImportReport> import_projects_csv(AppState& state, std::string_view text,
                                                      std::int64_t now);
Result<void> resolve_rule_suggestion(AppState& state, const ai::store::RuleSuggestion& suggestion,
                                     bool accept, std::int64_t now);

}  // namespace services
