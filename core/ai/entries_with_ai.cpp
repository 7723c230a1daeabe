#include "ai/entries_with_ai.h"

#include <algorithm>

#include "activity/column_read.h"
#include "util/try.h"

namespace ai::store {

namespace col = activity::column;

namespace {

using AiStates = std::unordered_map<std::string, EntryAiState>;
using DominantApps = std::unordered_map<std::string, std::string>;

void attach(std::vector<EntryWithAi>& entries, AiStates& states, DominantApps& apps) {
  for (auto& e : entries) {
    if (auto it = states.find(e.id); it != states.end()) {
      e.ai = std::move(it->second);
      states.erase(it);
    }
    if (auto it = apps.find(e.id); it != apps.end()) {
      e.dominant_app = std::move(it->second);
      apps.erase(it);
    }
  }
}

std::int64_t clamp_to_signed(std::uint64_t v) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX));
}

}  // namespace

db::Result<AiStates> load_entry_ai_states(db::Connection& conn, std::int64_t start_ms, std::int64_t end_ms) {
  static constexpr std::string_view kSql = R"sql(
    SELECT e.id, j.state,
      (SELECT CASE WHEN s.outcome = 'rejected' THEN NULL ELSE s.confidence END
         FROM suggestions s
        WHERE s.entry_id = e.id AND s.field = 'category' AND s.deleted_at IS NULL
        ORDER BY s.created_at DESC LIMIT 1),
      (SELECT CASE WHEN s.outcome = 'rejected' THEN NULL ELSE s.confidence END
         FROM suggestions s
        WHERE s.entry_id = e.id AND s.field = 'project' AND s.deleted_at IS NULL
        ORDER BY s.created_at DESC LIMIT 1)
    FROM time_entries e
    LEFT JOIN classify_jobs j ON j.entry_id = e.id AND j.kind = 'classify'
    WHERE e.deleted_at IS NULL AND e.ended_at >= ?1 AND e.started_at <= ?2;
  )sql";
  auto st = TRY(conn.query(kSql, start_ms, end_ms));
  AiStates out;
  while (TRY(st.step())) {
    EntryAiState state;
    state.state = TRY(col::optional_text(st, 1));
    state.category_confidence = TRY(col::optional_real(st, 2));
    state.project_confidence = TRY(col::optional_real(st, 3));
    if (!state.state && !state.category_confidence && !state.project_confidence) continue;
    out.emplace(TRY(col::text(st, 0)), std::move(state));
  }
  return out;
}

db::Result<DominantApps> load_dominant_apps(db::Connection& conn, std::int64_t start_ms, std::int64_t end_ms) {
  static constexpr std::string_view kSql = R"sql(
    SELECT te.id, COALESCE(NULLIF(s.domain, ''), s.app) AS app,
           SUM(MAX(0, MIN(COALESCE(s.ended_at, te.ended_at), te.ended_at) - MAX(s.started_at, te.started_at)))
    FROM time_entries te
    JOIN segments s ON s.entry_id = te.id
    WHERE te.deleted_at IS NULL AND te.ended_at >= ?1 AND te.started_at <= ?2 AND s.kind != 'break'
    GROUP BY te.id, app;
  )sql";
  auto st = TRY(conn.query(kSql, start_ms, end_ms));
  DominantApps out;
  std::unordered_map<std::string, std::int64_t> best;
  while (TRY(st.step())) {
    std::string id = TRY(col::text(st, 0));
    std::string app = TRY(col::text(st, 1));
    const std::int64_t ms = TRY(col::integer(st, 2));
    auto [it, inserted] = best.try_emplace(id, ms);
    // On equal time the app read first stays.
    if (inserted || ms > it->second) {
      it->second = ms;
      out[std::move(id)] = std::move(app);
    }
  }
  return out;
}

db::Result<std::vector<EntryWithAi>> list_entries_with_ai(db::Connection& conn, std::int64_t start_ms,
                                                          std::int64_t end_ms) {
  static constexpr std::string_view kSql = R"sql(
    SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by,
           source, billable, invoice_id, created_at, updated_at, deleted_at, description_origin
    FROM time_entries
    WHERE deleted_at IS NULL AND ended_at >= ?1 AND started_at <= ?2
    ORDER BY started_at ASC;
  )sql";
  auto st = TRY(conn.query(kSql, start_ms, end_ms));
  auto states = TRY(load_entry_ai_states(conn, start_ms, end_ms));
  auto apps = TRY(load_dominant_apps(conn, start_ms, end_ms));
  auto entries = TRY(activity::collect_time_entries(st));
  attach(entries, states, apps);
  return entries;
}

db::Result<std::vector<EntryWithAi>> query_entries_with_ai(db::Connection& conn,
                                                           const activity::EntryFilter& filter,
                                                           std::uint32_t limit) {
  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  const std::int64_t clamped = std::clamp<std::uint32_t>(limit, 1, kMaxEntryListLimit);
  const std::string sql =
      "SELECT te.id, te.started_at, te.ended_at, te.description, te.category_id, te.project_id, te.status, "
      "te.approved_by, te.source, te.billable, te.invoice_id, te.created_at, te.updated_at, te.deleted_at, "
      "te.description_origin "
      "FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id "
      "WHERE " + where.where_clause + " ORDER BY te.started_at DESC, te.id ASC LIMIT ?;";
  auto st = TRY(conn.prepare(sql));
  TRY(activity::bind_params(st, where.params));
  TRY(st.bind(static_cast<int>(where.params.size()) + 1, clamped));
  auto entries = TRY(activity::collect_time_entries(st));
  const std::int64_t start = clamp_to_signed(filter.start_ms);
  const std::int64_t end = clamp_to_signed(filter.end_ms);
  auto states = TRY(load_entry_ai_states(conn, start, end));
  auto apps = TRY(load_dominant_apps(conn, start, end));
  attach(entries, states, apps);
  return entries;
}

}  // namespace ai::store
