#include "ai/entries_with_ai.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

}  // namespace

namespace {

// The entries to annotate, as the CTE `e` (id, started_at, ended_at): either
// those overlapping a range (?1, ?2) or exactly the listed ids (?1, a JSON
// array). The annotation of an entry does not depend on which set it came
// from, so a list annotates just the entries it answers.
constexpr std::string_view kEntriesInRange = R"sql(
  e AS MATERIALIZED (
    SELECT id, started_at, ended_at FROM time_entries
    WHERE deleted_at IS NULL AND ended_at >= ?1 AND started_at <= ?2
  )
)sql";
constexpr std::string_view kEntriesById = R"sql(
  e AS MATERIALIZED (
    SELECT te.id, te.started_at, te.ended_at FROM json_each(?1) ids
    JOIN time_entries te ON te.id = ids.value
    WHERE te.deleted_at IS NULL
  )
)sql";

// The classify job's state and the newest category and project confidence,
// each NULL when rejected or missing.
constexpr std::string_view kAiStates = R"sql(
  WITH {entries}
  SELECT e.id, j.state,
    (SELECT CASE WHEN s.outcome = 'rejected' THEN NULL ELSE s.confidence END
       FROM suggestions s
      WHERE s.entry_id = e.id AND s.field = 'category' AND s.deleted_at IS NULL
      ORDER BY s.created_at DESC LIMIT 1),
    (SELECT CASE WHEN s.outcome = 'rejected' THEN NULL ELSE s.confidence END
       FROM suggestions s
      WHERE s.entry_id = e.id AND s.field = 'project' AND s.deleted_at IS NULL
      ORDER BY s.created_at DESC LIMIT 1)
  FROM e
  LEFT JOIN classify_jobs j ON j.entry_id = e.id AND j.kind = 'classify';
)sql";

// Time per entry and app (the domain, else the app name), each non-break
// segment counted by its overlap with the entry.
constexpr std::string_view kAppTimes = R"sql(
  WITH {entries}
  SELECT e.id, COALESCE(NULLIF(s.domain, ''), s.app) AS app,
         SUM(MAX(0, MIN(COALESCE(s.ended_at, e.ended_at), e.ended_at) - MAX(s.started_at, e.started_at)))
  FROM e
  JOIN segments s ON s.entry_id = e.id
  WHERE s.kind != 'break'
  GROUP BY e.id, app;
)sql";

template <class... A>
db::Result<AiStates> read_ai_states(db::Connection& conn, std::string_view entries, const A&... args) {
  auto st = TRY(conn.query(fmt::format(fmt::runtime(kAiStates), fmt::arg("entries", entries)), args...));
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

template <class... A>
db::Result<DominantApps> read_dominant_apps(db::Connection& conn, std::string_view entries,
                                            const A&... args) {
  auto st = TRY(conn.query(fmt::format(fmt::runtime(kAppTimes), fmt::arg("entries", entries)), args...));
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

std::string ids_json(const std::vector<EntryWithAi>& entries) {
  nlohmann::json ids = nlohmann::json::array();
  for (const auto& e : entries) ids.push_back(e.id);
  return ids.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

db::Result<void> annotate(db::Connection& conn, std::vector<EntryWithAi>& entries) {
  if (entries.empty()) return {};
  const std::string ids = ids_json(entries);
  auto states = TRY(read_ai_states(conn, kEntriesById, ids));
  auto apps = TRY(read_dominant_apps(conn, kEntriesById, ids));
  attach(entries, states, apps);
  return {};
}

// Whether less of the history lies after the range's start than before its
// end (starts stand in for ends: only the start-time index is always there).
db::Result<bool> range_nearer_the_last_entry(db::Connection& conn, std::int64_t start_ms,
                                             std::int64_t end_ms) {
  auto st = TRY(conn.query(
      "SELECT (SELECT MIN(started_at) FROM time_entries), (SELECT MAX(started_at) FROM time_entries);"));
  if (!TRY(st.step()) || st.is_null(0)) return false;
  const auto first = static_cast<double>(TRY(col::integer(st, 0)));
  const auto last = static_cast<double>(TRY(col::integer(st, 1)));
  return last - static_cast<double>(start_ms) < static_cast<double>(end_ms) - first;
}

}  // namespace

db::Result<AiStates> load_entry_ai_states(db::Connection& conn, std::int64_t start_ms, std::int64_t end_ms) {
  return read_ai_states(conn, kEntriesInRange, start_ms, end_ms);
}

db::Result<DominantApps> load_dominant_apps(db::Connection& conn, std::int64_t start_ms,
                                            std::int64_t end_ms) {
  return read_dominant_apps(conn, kEntriesInRange, start_ms, end_ms);
}

db::Result<std::vector<EntryWithAi>> list_entries_with_ai(db::Connection& conn, std::int64_t start_ms,
                                                          std::int64_t end_ms) {
  // Either walk reads every entry on one side of the range: from the first
  // start up to the range's end, or from the range's start to the last end.
  // The calendar mostly shows the latest weeks of a long history, where the
  // first walk would read the whole year, so the shorter side is walked.
  // Equal starts come in row order either way.
  static const std::string kFromFirstStart = fmt::format(
      "SELECT {} FROM time_entries WHERE deleted_at IS NULL AND ended_at >= ?1 AND started_at <= ?2 "
      "ORDER BY started_at ASC, rowid ASC;",
      activity::kTimeEntryColumns);
  static const std::string kFromRangeStart = fmt::format(
      "SELECT {} FROM time_entries WHERE deleted_at IS NULL AND ended_at >= ?1 AND +started_at <= ?2 "
      "ORDER BY +started_at ASC, rowid ASC;",
      activity::kTimeEntryColumns);
  const bool from_range_start = TRY(range_nearer_the_last_entry(conn, start_ms, end_ms));
  auto st = TRY(conn.query(from_range_start ? kFromRangeStart : kFromFirstStart, start_ms, end_ms));
  auto entries = TRY(activity::collect_time_entries(st));
  TRY(annotate(conn, entries));
  return entries;
}

db::Result<std::vector<EntryWithAi>> query_entries_with_ai(db::Connection& conn,
                                                           const activity::EntryFilter& filter,
                                                           std::uint32_t limit) {
  static constexpr std::string_view kSql = R"sql(
    SELECT te.id, te.started_at, te.ended_at, te.description, te.category_id, te.project_id, te.status,
           te.approved_by, te.source, te.billable, te.invoice_id, te.created_at, te.updated_at,
           te.deleted_at, te.description_origin
    FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id
    WHERE {}
    ORDER BY te.started_at DESC, te.id ASC LIMIT ?;
  )sql";
  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  const std::int64_t clamped = std::clamp<std::uint32_t>(limit, 1, kMaxEntryListLimit);
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), where.where_clause)));
  TRY(activity::bind_params(st, where.params));
  TRY(st.bind(static_cast<int>(where.params.size()) + 1, clamped));
  auto entries = TRY(activity::collect_time_entries(st));
  TRY(annotate(conn, entries));
  return entries;
}

}  // namespace ai::store
