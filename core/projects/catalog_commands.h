// The bodies of the web interface's catalog and project-tool commands, and of
// the rule-suggestion answer: each runs one store operation on the connection
// the command's wrapper has locked (the store's, or the reading connection
// for the four readers) and turns its result into the reply. The wrapper
// decodes the arguments, reads the clock, takes and releases the lock, and
// sends the change events; none of these emit anything.
#pragma once

#include <cstdint>
#include <string_view>

#include "ai/rule_suggestion.h"
#include "projects/catalog.h"
#include "projects/catalog_json.h"
#include "util/sqlite.h"

namespace commands::catalog {

// Store lock.
Reply list_categories(db::Connection& conn);
Reply create_category(db::Connection& conn, const projects::NewCategory& category, std::int64_t now);
Reply update_category(db::Connection& conn, std::string_view id, const projects::UpdateCategory& patch,
                      std::int64_t now);
Reply list_projects(db::Connection& conn);
Reply create_project(db::Connection& conn, const projects::NewProject& project, std::int64_t now);
Reply update_project(db::Connection& conn, std::string_view id, const projects::UpdateProject& patch,
                     std::int64_t now);
Reply list_clients(db::Connection& conn);
Reply create_client(db::Connection& conn, const projects::NewClient& client, std::int64_t now);
Reply update_client(db::Connection& conn, std::string_view id, const projects::UpdateClient& patch,
                    std::int64_t now);
Reply delete_client(db::Connection& conn, std::string_view id, std::int64_t now);
Reply dismiss_project_suggestion(db::Connection& conn, std::string_view key);
Reply import_projects_csv(db::Connection& conn, std::string_view text, std::int64_t now);
Reply resolve_rule_suggestion(db::Connection& conn, const ai::store::RuleSuggestion& suggestion, bool accept,
                              std::int64_t now);

// Reading connection.
Reply project_stats(db::Connection& conn, std::uint64_t range_start, std::uint64_t range_end,
                    std::uint64_t month_start);
Reply project_rules(db::Connection& conn, std::string_view project_id);
Reply preview_project_hints(db::Connection& conn, std::string_view hints, std::uint64_t since_ms);
Reply discover_projects(db::Connection& conn, std::uint64_t since_ms);

}  // namespace commands::catalog
