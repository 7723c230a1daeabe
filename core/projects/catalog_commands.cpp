/*
 * Passes each command to one store operation and shapes the result as a JSON reply or an error.
 * Created and updated records go through the respond functions, while lists, single values and
 * operations without a result go through the three helpers below. Store errors travel on as they
 * are, so their wording is what the caller of the command sees. Nothing here locks or reads a
 * clock: the connection must already be held, and the time comes in as an argument.
 */
#include "projects/catalog_commands.h"

#include "activity/kv_settings.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "projects/csv_import.h"
#include "projects/project_store.h"
#include "projects/project_tools.h"

namespace commands::catalog {
namespace {

// A list reply: the records' JSON in the store's order.
template <class T, class F>
Reply list_reply(const db::Result<std::vector<T>>& r, F serialize) {
  if (!r) return std::unexpected(r.error());
  // Starts from an explicit array, because a default-constructed JSON value is null and an empty
  // list would then reply null instead of [].
  auto out = nlohmann::ordered_json::array();
  for (const T& record : *r) out.push_back(serialize(record));
  return out;
}

// For results that are one value, even where that value serializes to an array, as the project
// statistics do.
template <class T, class F>
Reply value_reply(const db::Result<T>& r, F serialize) {
  if (!r) return std::unexpected(r.error());
  return serialize(*r);
}

// Success is the JSON value null, which is still a reply with a value; only the error branch makes
// the Reply test false.
Reply null_reply(const db::Result<void>& r) {
  if (!r) return std::unexpected(r.error());
  return nullptr;
}

}  // namespace

Reply list_categories(db::Connection& conn) {
  return list_reply(projects::list_categories(conn), serialize_category);
}

Reply create_category(db::Connection& conn, const projects::NewCategory& category, std::int64_t now) {
  return respond_category(projects::create_category(conn, category, now));
}

Reply update_category(db::Connection& conn, std::string_view id, const projects::UpdateCategory& patch,
                      std::int64_t now) {
  return respond_category(projects::update_category(conn, id, patch, now));
}

Reply list_projects(db::Connection& conn) {
  return list_reply(projects::list_projects(conn), serialize_project);
}

Reply create_project(db::Connection& conn, const projects::NewProject& project, std::int64_t now) {
  return respond_project(projects::create_project(conn, project, now));
}

Reply update_project(db::Connection& conn, std::string_view id, const projects::UpdateProject& patch,
                     std::int64_t now) {
  return respond_project(projects::update_project(conn, id, patch, now));
}

Reply list_clients(db::Connection& conn) {
  return list_reply(projects::list_clients(conn), serialize_client);
}

Reply create_client(db::Connection& conn, const projects::NewClient& client, std::int64_t now) {
  return respond_client(projects::create_client(conn, client, now));
}

Reply update_client(db::Connection& conn, std::string_view id, const projects::UpdateClient& patch,
                    std::int64_t now) {
  return respond_client(projects::update_client(conn, id, patch, now));
}

// An id that matches no client is an error, not a silent null.
Reply delete_client(db::Connection& conn, std::string_view id, std::int64_t now) {
  return null_reply(projects::delete_client(conn, id, now));
}

// Dismissed keys are kept in the activity settings, not in a catalog table. Dismissing a key again
// succeeds and does not store it twice.
Reply dismiss_project_suggestion(db::Connection& conn, std::string_view key) {
  return null_reply(activity::dismiss_suggestion_key(conn, key));
}

Reply import_projects_csv(db::Connection& conn, std::string_view text, std::int64_t now) {
  return value_reply(projects::import_projects_csv(conn, text, now), serialize_csv_import);
}

// Accepting and refusing take the same path and both reply null; the flag alone tells the store
// which one was meant.
Reply resolve_rule_suggestion(db::Connection& conn, const ai::store::RuleSuggestion& suggestion, bool accept,
                              std::int64_t now) {
  return null_reply(ai::store::apply_rule_suggestion(conn, suggestion, accept, now));
}

// The instants arrive unsigned but the store works with signed ones, so each goes through
// instant_from_unsigned. A plain cast would turn UINT64_MAX into -1, an instant before all others,
// instead of a very late one.
Reply project_stats(db::Connection& conn, std::uint64_t range_start, std::uint64_t range_end,
                    std::uint64_t month_start) {
  return value_reply(projects::collect_project_stats(conn, projects::instant_from_unsigned(range_start),
                                                     projects::instant_from_unsigned(range_end),
                                                     projects::instant_from_unsigned(month_start)),
                     serialize_project_stats);
}

Reply project_rules(db::Connection& conn, std::string_view project_id) {
  return value_reply(projects::list_project_rules(conn, project_id), serialize_project_rules);
}

// Blank hints are not an error; they give an empty list and a total of 0.
Reply preview_project_hints(db::Connection& conn, std::string_view hints, std::uint64_t since_ms) {
  return value_reply(projects::preview_project_hints(conn, hints, projects::instant_from_unsigned(since_ms)),
                     serialize_hint_preview);
}

// The start is converted as above: with UINT64_MAX no activity is late enough, so the reply is an
// empty array.
Reply discover_projects(db::Connection& conn, std::uint64_t since_ms) {
  return value_reply(projects::discover_candidates(conn, projects::instant_from_unsigned(since_ms)),
                     serialize_candidates);
}

}  // namespace commands::catalog
