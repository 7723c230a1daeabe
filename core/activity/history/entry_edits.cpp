/*
 * Carries out edits, rejections and manual additions of time entries, each as a body run by
 * run_entries_frame with the ids it will touch. A body reads the entry or checks the input, writes
 * the row, then records an event, and the first failing TRY ends it with that error. Edits and
 * additions answer entries read back from the database, not the values held in memory. Suggestions
 * and classification jobs are updated in the same body, so they follow the entry's new state.
 */
#include "activity/history/entry_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "activity/history/history_frame.h"
#include "ai/classify_jobs.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace activity::history {

namespace {

// Runs before the frame is opened, so an unknown status word or an attempt to approve fails before
// any entry is read or written. A patch without a status passes.
db::Result<void> check_patch_status(const UpdateTimeEntry& patch) {
  if (!patch.status) return {};
  const EntryStatus status = TRY(parse_entry_status(*patch.status));
  if (status == EntryStatus::Approved) return std::unexpected(std::string(kApproveThroughApprovalText));
  return {};
}

// The suggestion's proposed value against the entry's value for its field;
// an absent value counts as a value of its own.
bool proposes(const ai::store::Suggestion& s, const std::optional<std::string>& category,
              const std::optional<std::string>& project) {
  // Any field other than "category" is compared with the project.
  return s.value_id == (s.field == "category" ? category : project);
}

// Lays the patch over the loaded row and writes all editable columns back, so a field the patch
// leaves out is rewritten with its stored value. The caller supplies the frame around it.
db::Result<TimeEntry> edit_one(db::Connection& conn, const std::string& id, const UpdateTimeEntry& patch,
                               std::int64_t now) {
  static constexpr std::string_view kLoad =
      "SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by, source, "
      "billable, invoice_id, created_at, updated_at, deleted_at, description_origin\n"
      "             FROM time_entries WHERE id = ?1 AND deleted_at IS NULL;";
  TimeEntry e = TRY(query_time_entry(conn, kLoad, id));
  if (e.status == EntryStatus::Approved) return std::unexpected(std::string(kLockedText));

  if (patch.description) {
    // The origin becomes "user" only when the text really differs; sending back the same
    // description keeps the origin it had.
    if (*patch.description != e.description) e.description_origin = "user";
    e.description = *patch.description;
  }
  // An empty string in the patch means "remove the link" and is stored as NULL, whereas an absent
  // field leaves the link alone.
  auto link = [](const std::string& v) { return v.empty() ? std::nullopt : std::optional<std::string>(v); };
  if (patch.category_id) e.category_id = link(*patch.category_id);
  if (patch.project_id) e.project_id = link(*patch.project_id);
  if (patch.started_at) e.started_at = TRY(stored_time(*patch.started_at));
  if (patch.ended_at) e.ended_at = TRY(stored_time(*patch.ended_at));
  if (patch.status) e.status = TRY(parse_entry_status(*patch.status));
  if (patch.billable) e.billable = *patch.billable;

  // Read after the patch's status is applied, so it describes the patched entry. Setting a time on
  // an entry that is building turns it pending.
  const bool building = e.status == EntryStatus::Building;
  if (building && (patch.started_at || patch.ended_at)) e.status = EntryStatus::Pending;
  // Tests the merged values, so moving one end is checked against the stored other end. An entry
  // from 100 to 200 whose start is moved to 200 is refused, because equal ends count too.
  if (static_cast<std::uint64_t>(e.started_at) >= static_cast<std::uint64_t>(e.ended_at))
    return std::unexpected(std::string(kEndBeforeStartText));

  static constexpr std::string_view kUpdate =
      "UPDATE time_entries SET started_at = ?1, ended_at = ?2, description = ?3, category_id = ?4, "
      "project_id = ?5, status = ?6, billable = ?7, updated_at = ?8, description_origin = ?9\n"
      "             WHERE id = ?10;";
  TRY(conn.execute(kUpdate, e.started_at, e.ended_at, e.description, e.category_id, e.project_id,
                   word(e.status), e.billable, now, e.description_origin, id));

  // Suggestions the user has now overruled.
  for (const auto& s : TRY(ai::store::latest_suggestions(conn, id))) {
    if (s.outcome != "auto" && s.outcome != "accepted") continue;
    if (proposes(s, e.category_id, e.project_id)) continue;
    TRY(conn.execute("UPDATE suggestions SET outcome = 'changed', updated_at = ?2 WHERE id = ?1;", s.id,
                     now));
  }
  // True only when the time change above moved the entry out of building.
  if (building && e.status != EntryStatus::Building) TRY(refresh_template_description(conn, id));
  record_event(conn, id, "edited", "user", std::nullopt, now);
  return get_time_entry(conn, id);
}

}  // namespace

// Builds a cache for this single lookup; a caller that loads many entries can pass its own to the
// other overload and reuse the prepared statement.
db::Result<TimeEntry> load_live_entry(db::Connection& conn, std::string_view id) {
  StatementCache cache(conn);
  return load_live_entry(cache, id);
}

db::Result<TimeEntry> load_live_entry(StatementCache& cache, std::string_view id) {
  static constexpr std::string_view kSql =
      "SELECT id, started_at, ended_at, description, category_id, project_id, status, approved_by, source, "
      "billable, invoice_id, created_at, updated_at, deleted_at, description_origin FROM time_entries WHERE "
      "id = ?1;";
  db::Statement& st = *TRY(cache.get(kSql));
  TRY(st.bind(1, id));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  TimeEntry e = TRY(read_time_entry_row(st));
  // The statement stays in the cache, and SQLite refuses new bindings on one that is still on a
  // row. Resetting before the deleted check leaves it ready on that path too.
  TRY(st.reset());
  if (e.deleted_at) return std::unexpected(db::Error::no_rows());
  return e;
}

db::Result<std::vector<TimeEntry>> edit_entries(ActivityStore& store, std::span<const std::string> ids,
                                                const UpdateTimeEntry& patch, std::int64_t now) {
  TRY(check_patch_status(patch));
  std::vector<TimeEntry> edited;
  // The frame gets each id once, while the loop below walks `ids` with its repeats, so a second
  // pass over an id starts from the result of the first.
  const std::set<std::string> id_set(ids.begin(), ids.end());
  TRY(run_entries_frame(store, "Edit", id_set, [&]() -> db::Result<void> {
    for (const auto& id : ids) edited.push_back(TRY(edit_one(store.connection, id, patch, now)));
    return {};
  }));
  return edited;
}

db::Result<std::vector<ai::store::Suggestion>> reject_latest_suggestions(db::Connection& conn,
                                                                         std::string_view entry_id,
                                                                         std::int64_t now) {
  std::vector<ai::store::Suggestion> marked;
  for (auto& s : TRY(ai::store::latest_suggestions(conn, entry_id))) {
    // Suggestions already decided keep their outcome and are left out of the answer.
    if (s.outcome) continue;
    TRY(conn.execute("UPDATE suggestions SET outcome = 'rejected', updated_at = ?2 WHERE id = ?1;", s.id,
                     now));
    s.outcome = "rejected";
    marked.push_back(std::move(s));
  }
  return marked;
}

db::Result<void> reject_entry(ActivityStore& store, std::string_view id, std::int64_t now) {
  const std::string entry_id(id);
  return run_entries_frame(store, "Reject", {entry_id}, [&]() -> db::Result<void> {
    auto& conn = store.connection;
    const TimeEntry e = TRY(load_live_entry(conn, entry_id));
    if (e.status == EntryStatus::Approved) return std::unexpected(std::string(kLockedText));
    const auto marked = TRY(reject_latest_suggestions(conn, entry_id, now));
    // Depends on `marked`, so the suggestions are rejected first. With project P on the entry, a
    // rejected suggestion of P clears it, while one of Q, or one decided earlier, leaves it.
    const bool clear_project = e.project_id && std::ranges::any_of(marked, [&](const auto& s) {
                                 return s.field == "project" && s.value_id == e.project_id;
                               });
    // An entry still building stays so; other statuses become pending. Approved entries were
    // turned away above.
    static constexpr std::string_view kUpdate =
        "UPDATE time_entries SET category_id = NULL,\n"
        "                   project_id = CASE WHEN ?3 THEN NULL ELSE project_id END,\n"
        "                   status = CASE WHEN status = 'building' THEN 'building' ELSE 'pending' END,\n"
        "                   approved_by = NULL, updated_at = ?1\n"
        "                 WHERE id = ?2;";
    TRY(conn.execute(kUpdate, now, entry_id, clear_project));
    record_event(conn, entry_id, "rejected", "user", std::nullopt, now);
    return {};
  });
}

db::Result<void> overlaps_approved(db::Connection& conn, std::int64_t start, std::int64_t end) {
  // With an approved entry from 100 to 200, a range from 200 to 300 is free because 200 > 200 is
  // false, while 199 to 300 is refused.
  static constexpr std::string_view kSql =
      "SELECT EXISTS(SELECT 1 FROM time_entries WHERE deleted_at IS NULL AND status = 'approved' AND "
      "started_at < ?2 AND ended_at > ?1);";
  if (TRY(conn.query_value<bool>(kSql, start, end))) return std::unexpected(std::string(kOverlapText));
  return {};
}

db::Result<TimeEntry> create_manual_entry(ActivityStore& store, const NewTimeEntry& entry, std::int64_t now) {
  // Chosen outside the body because the frame is told its ids before the row exists.
  const std::string id = util::uuid_v7();
  TimeEntry created;
  TRY(run_entries_frame(store, "Add", {id}, [&]() -> db::Result<void> {
    auto& conn = store.connection;
    if (entry.ended_at <= entry.started_at) return std::unexpected(std::string(kEndBeforeStartText));
    const std::int64_t start = TRY(stored_time(entry.started_at));
    const std::int64_t end = TRY(stored_time(entry.ended_at));
    const bool empty_text = util::is_blank(entry.description);
    // Blank means no text and no links at all. A category or project without text is not blank and
    // is refused on the next line.
    const bool blank = empty_text && !entry.category_id && !entry.project_id;
    if (empty_text && !blank) return std::unexpected(std::string(kDescriptionEmptyText));
    // Must precede the insert, or a new approved entry would be found overlapping itself. It
    // applies to pending entries as well.
    TRY(overlaps_approved(conn, start, end));

    const bool approved = !blank && !entry.review;
    const EntryStatus status = approved ? EntryStatus::Approved : EntryStatus::Pending;
    const std::optional<std::string> approved_by =
        approved ? std::optional<std::string>("user") : std::nullopt;
    static constexpr std::string_view kInsert =
        "INSERT INTO time_entries (id, started_at, ended_at, description, category_id, project_id, status, "
        "approved_by, source, billable, created_at, updated_at, description_origin)\n"
        "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'manual', ?9, ?10, ?10, 'user');";
    TRY(conn.execute(kInsert, id, start, end, entry.description, entry.category_id, entry.project_id,
                     word(status), approved_by, entry.billable.value_or(false), now));
    record_event(conn, id, "created", "user", std::nullopt, now);
    // An entry ending exactly at `now` is queued; a blank one that ends later is stored without a
    // job.
    if (blank && end <= now) TRY(ai::store::enqueue_job(conn, id, ai::store::JobKind::Classify, now));
    if (approved) TRY(ai::store::enqueue_job(conn, id, ai::store::JobKind::Embed, now));
    created = TRY(get_time_entry(conn, id));
    return {};
  }));
  return created;
}

}  // namespace activity::history
