#include "activity/history/approval.h"

#include <algorithm>
#include <set>

#include "activity/history/entry_edits.h"
#include "activity/history/history_frame.h"
#include "ai/classify_jobs.h"
#include "ai/suggestions.h"
#include "util/try.h"

namespace activity::history {

namespace {

// Runs a cached statement that returns no rows.
template <class... A>
db::Result<void> run(StatementCache& cache, std::string_view sql, const A&... args) {
  db::Statement& st = *TRY(cache.get(sql));
  TRY(st.bind_all(args...));
  return st.run();
}

db::Result<void> approve_one(StatementCache& cache, const std::string& id, std::string_view approver,
                             std::int64_t now) {
  auto& conn = cache.connection();
  const TimeEntry e = TRY(load_live_entry(cache, id));
  if (e.status == "approved") return {};
  const bool building = e.status == "building";
  const std::int64_t end = building ? std::max(e.ended_at, now) : e.ended_at;
  TRY(run(cache,
          "UPDATE time_entries SET status = 'approved', approved_by = ?1, ended_at = ?2, updated_at = ?3 "
          "WHERE id = ?4;",
          approver, end, now, id));
  if (building) TRY(refresh_template_description(conn, id));

  for (const auto& s : TRY(ai::store::latest_suggestions(conn, id))) {
    if (s.outcome) continue;
    const auto& value = s.field == "category" ? e.category_id : e.project_id;
    const char* outcome = s.value_id == value ? "accepted" : "changed";
    TRY(run(cache, "UPDATE suggestions SET outcome = ?2, updated_at = ?3 WHERE id = ?1;", s.id, outcome,
            now));
  }
  db::Statement& embedded =
      *TRY(cache.get("SELECT EXISTS (SELECT 1 FROM entry_embeddings WHERE entry_id = ?1);"));
  TRY(embedded.bind(1, id));
  const bool has_embedding = TRY(embedded.step()) && embedded.get<bool>(0);
  TRY(embedded.reset());
  if (!has_embedding) TRY(ai::store::enqueue_job(conn, id, ai::store::kJobEmbed, now));
  record_event(cache, id, "accepted", approver, std::nullopt, now);
  return {};
}

db::Result<void> unapprove_one(StatementCache& cache, const std::string& id, std::int64_t now) {
  const TimeEntry e = TRY(load_live_entry(cache, id));
  if (e.invoice_id) return std::unexpected(std::string(kInvoicedUnapproveText));
  if (e.status != "approved") return {};
  TRY(run(cache,
          "UPDATE time_entries SET status = 'pending', approved_by = NULL, updated_at = ?1 WHERE id = ?2;",
          now, id));
  record_event(cache, id, "unapproved", "user", std::nullopt, now);
  return {};
}

}  // namespace

db::Result<void> approve_entries(ActivityStore& store, std::span<const std::string> ids,
                                 std::string_view approver, std::int64_t now) {
  const std::set<std::string> id_set(ids.begin(), ids.end());
  return run_entries_frame(store, "Accept", id_set, [&]() -> db::Result<void> {
    StatementCache cache(store.connection);
    for (const auto& id : ids) TRY(approve_one(cache, id, approver, now));
    return {};
  });
}

db::Result<void> unapprove_entries(ActivityStore& store, std::span<const std::string> ids, std::int64_t now) {
  const std::set<std::string> id_set(ids.begin(), ids.end());
  return run_entries_frame(store, "Unapprove", id_set, [&]() -> db::Result<void> {
    StatementCache cache(store.connection);
    for (const auto& id : ids) TRY(unapprove_one(cache, id, now));
    return {};
  });
}

}  // namespace activity::history
