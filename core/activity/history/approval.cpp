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

db::Result<void> approve_one(db::Connection& conn, const std::string& id, std::string_view approver,
                             std::int64_t now) {
  const TimeEntry e = TRY(load_live_entry(conn, id));
  if (e.status == "approved") return {};
  const bool building = e.status == "building";
  const std::int64_t end = building ? std::max(e.ended_at, now) : e.ended_at;
  TRY(conn.execute(
      "UPDATE time_entries SET status = 'approved', approved_by = ?1, ended_at = ?2, updated_at = ?3 WHERE id = ?4;",
      approver, end, now, id));
  if (building) TRY(refresh_template_description(conn, id));

  for (const auto& s : TRY(ai::store::latest_suggestions(conn, id))) {
    if (s.outcome) continue;
    const auto& value = s.field == "category" ? e.category_id : e.project_id;
    const char* outcome = s.value_id == value ? "accepted" : "changed";
    TRY(conn.execute("UPDATE suggestions SET outcome = ?2, updated_at = ?3 WHERE id = ?1;", s.id, outcome, now));
  }
  if (!TRY(conn.query_value<bool>("SELECT EXISTS (SELECT 1 FROM entry_embeddings WHERE entry_id = ?1);", id)))
    TRY(ai::store::enqueue_job(conn, id, ai::store::kJobEmbed, now));
  record_event(conn, id, "accepted", approver, std::nullopt, now);
  return {};
}

db::Result<void> unapprove_one(db::Connection& conn, const std::string& id, std::int64_t now) {
  const TimeEntry e = TRY(load_live_entry(conn, id));
  if (e.invoice_id) return std::unexpected(std::string(kInvoicedUnapproveText));
  if (e.status != "approved") return {};
  TRY(conn.execute("UPDATE time_entries SET status = 'pending', approved_by = NULL, updated_at = ?1 WHERE id = ?2;",
                   now, id));
  record_event(conn, id, "unapproved", "user", std::nullopt, now);
  return {};
}

}  // namespace

db::Result<void> approve_entries(ActivityStore& store, std::span<const std::string> ids,
                                 std::string_view approver, std::int64_t now) {
  const std::set<std::string> id_set(ids.begin(), ids.end());
  return run_entries_frame(store, "Accept", id_set, [&]() -> db::Result<void> {
    for (const auto& id : ids) TRY(approve_one(store.connection, id, approver, now));
    return {};
  });
}

db::Result<void> unapprove_entries(ActivityStore& store, std::span<const std::string> ids, std::int64_t now) {
  const std::set<std::string> id_set(ids.begin(), ids.end());
  return run_entries_frame(store, "Unapprove", id_set, [&]() -> db::Result<void> {
    for (const auto& id : ids) TRY(unapprove_one(store.connection, id, now));
    return {};
  });
}

}  // namespace activity::history
