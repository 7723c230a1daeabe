#include "activity/history/approval.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <variant>
#include <vector>

#include "activity/history/entry_edits.h"
#include "activity/history/history_frame.h"
#include "ai/classify_jobs.h"
#include "ai/suggestions.h"
#include "util/json_reader.h"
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

// The listed entries that have an embedding.
db::Result<std::set<std::string>> embedded_entries(db::Connection& conn, std::span<const std::string> ids) {
  auto st = TRY(
      conn.query("SELECT e.entry_id FROM json_each(?1) AS l JOIN entry_embeddings e ON e.entry_id = l.value;",
                 json::dump(json::Value(ids))));
  std::set<std::string> embedded;
  while (TRY(st.step())) embedded.insert(st.get_text(0));
  return embedded;
}

// The writes of one approval, gathered while the entries are read and then
// run as one statement per table. Inside the history savepoint every
// statement journals each page it touches once, so a statement per entry
// would write the same few index pages once for every entry.
struct ApprovalWrites {
  json::Value ends = json::Value::array();      // [entry id, ended_at] of building entries
  json::Value outcomes = json::Value::array();  // [suggestion id, outcome]
  std::vector<std::string> approved;            // in the order of the call
  std::vector<std::string> unembedded;
};

// Whether a stored link (text or NULL) is `value`.
bool link_is(const SqlValue& link, const std::optional<std::string>& value) {
  if (std::holds_alternative<std::monostate>(link)) return !value;
  const auto* text = std::get_if<std::string>(&link);
  return text && value && *text == *value;
}

// Plans approving the listed entries (each once, in the order given) from
// their rows and suggestions as the history frame read them, and reads their
// embeddings with one statement: statements per entry cost more than the
// rows they read. An entry already approved adds nothing; a missing or
// deleted one fails the approval.
db::Result<ApprovalWrites> plan_approval(db::Connection& conn, std::span<const std::string> ids,
                                         const EntryRows& before, const SuggestionRows& suggestions,
                                         std::int64_t now) {
  const auto latest = ai::store::latest_of(suggestions);
  const std::set<std::string> embedded = TRY(embedded_entries(conn, ids));
  ApprovalWrites writes;
  for (const auto& id : ids) {
    const auto& row = before.at(id);
    if (!row || !std::holds_alternative<std::monostate>((*row)[col::kDeletedAt]))
      return std::unexpected(db::Error::no_rows());
    const auto* status = std::get_if<std::string>(&(*row)[col::kStatus]);
    const auto* ended_at = std::get_if<std::int64_t>(&(*row)[col::kEndedAt]);
    if (!status || !ended_at)
      return std::unexpected(fmt::format("Entry {} holds a status or an end of another kind", id));
    if (*status == word(EntryStatus::Approved)) continue;
    writes.approved.push_back(id);
    if (*status == word(EntryStatus::Building)) {
      writes.ends.push_back({id, std::max(*ended_at, now)});
    }
    if (const auto suggestions = latest.find(id); suggestions != latest.end())
      for (const auto& s : suggestions->second) {
        if (s.outcome) continue;
        const auto& link = (*row)[s.field == "category" ? col::kCategoryId : col::kProjectId];
        writes.outcomes.push_back({s.id, link_is(link, s.value_id) ? "accepted" : "changed"});
      }
    if (!embedded.contains(id)) writes.unembedded.push_back(id);
  }
  return writes;
}

db::Result<void> apply_approval(db::Connection& conn, const ApprovalWrites& writes, std::string_view approver,
                                std::int64_t now) {
  if (writes.approved.empty()) return {};
  static constexpr std::string_view kApprove = R"sql(
    UPDATE time_entries SET status = 'approved', approved_by = ?1, updated_at = ?2
    WHERE id IN (SELECT value FROM json_each(?3));
  )sql";
  TRY(conn.execute(kApprove, approver, now, json::dump(json::Value(writes.approved))));
  TRY(expect_changed_rows(conn, writes.approved.size(), kConflictText));
  // Only building entries get an end: setting the others' to the same value
  // would still rewrite their entries in every index that holds the end.
  if (!writes.ends.empty()) {
    static constexpr std::string_view kClose = R"sql(
      UPDATE time_entries SET ended_at = a.value ->> 1
      FROM json_each(?1) AS a
      WHERE time_entries.id = a.value ->> 0;
    )sql";
    TRY(conn.execute(kClose, json::dump(writes.ends)));
    TRY(expect_changed_rows(conn, writes.ends.size(), kConflictText));
  }
  for (const auto& end : writes.ends)
    TRY(refresh_template_description(conn, end[0].get_ref<const std::string&>()));
  if (!writes.outcomes.empty()) {
    static constexpr std::string_view kOutcomes = R"sql(
      UPDATE suggestions SET outcome = o.value ->> 1, updated_at = ?1
      FROM json_each(?2) AS o
      WHERE suggestions.id = o.value ->> 0;
    )sql";
    TRY(conn.execute(kOutcomes, now, json::dump(writes.outcomes)));
    TRY(expect_changed_rows(conn, writes.outcomes.size(), kConflictText));
  }
  TRY(ai::store::enqueue_jobs(conn, writes.unembedded, ai::store::JobKind::Embed, now));
  record_events(conn, writes.approved, "accepted", approver, std::nullopt, now);
  return {};
}

db::Result<void> unapprove_one(StatementCache& cache, const std::string& id, std::int64_t now) {
  const TimeEntry e = TRY(load_live_entry(cache, id));
  if (e.invoice_id) return std::unexpected(std::string(kInvoicedUnapproveText));
  if (e.status != EntryStatus::Approved) return {};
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
  return run_entries_frame(
      store, "Accept", id_set,
      [&](const EntryRows& before, const SuggestionRows& suggestions) -> db::Result<void> {
        std::vector<std::string> once;
        std::set<std::string> seen;
        for (const auto& id : ids)
          if (seen.insert(id).second) once.push_back(id);
        const ApprovalWrites writes = TRY(plan_approval(store.connection, once, before, suggestions, now));
        return apply_approval(store.connection, writes, approver, now);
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
