/*
 * Cuts one time entry in two at a moment, or joins two that touch, as one undoable step.
 * split_entry and merge_entries serve the first run: they snapshot the old state, open a
 * HistoryFrame, call their apply function, release the frame and only then push a record.
 * split_apply and merge_apply hold the checks and the row changes; redo calls them again with the
 * ids kept in the record, so they push nothing themselves. An error returns before the release and
 * the push, so a refused operation leaves no record behind.
 */
#include "activity/history/split_merge.h"

#include <algorithm>

#include "activity/history/entry_edits.h"
#include "activity/history/history_frame.h"
#include "activity/store_entries.h"
#include "util/try.h"
#include "util/uuid.h"

namespace activity::history {

namespace {

// A missing or deleted entry answers `missing`; other failures pass on.
db::Result<TimeEntry> load_or(db::Connection& conn, std::string_view id, const char* missing) {
  auto e = get_time_entry(conn, id);
  if (!e) {
    if (e.error().is_no_rows()) return std::unexpected(std::string(missing));
    return e;
  }
  // A deleted entry still has its row, marked by deleted_at, so the lookup above succeeds for it
  // and this test is needed as well.
  if (e->deleted_at) return std::unexpected(std::string(missing));
  return e;
}

// A copy of the entry's suggestions for the new entry, each with its own id.
db::Result<void> copy_suggestions(db::Connection& conn, std::string_view entry_id, std::string_view new_id) {
  RowSnapshot rows = TRY(snapshot_rows(conn, "suggestions", "entry_id", entry_id));
  // The snapshot brings its own column list, so the two positions are looked up by name; the other
  // columns are copied as they stand.
  const auto id_col = std::ranges::find(rows.columns, "id") - rows.columns.begin();
  const auto entry_col = std::ranges::find(rows.columns, "entry_id") - rows.columns.begin();
  for (auto& row : rows.rows) {
    row[static_cast<size_t>(id_col)] = util::uuid_v7();
    row[static_cast<size_t>(entry_col)] = std::string(new_id);
    TRY(insert_row(conn, rows.table, rows.columns, row));
  }
  return {};
}

}  // namespace

// The order of the steps matters: segments are cut and moved first, the new entry is created while
// the old row still has its original status, and only then is the old row shortened.
db::Result<std::pair<TimeEntry, TimeEntry>> split_apply(
    ActivityStore& store, std::string_view entry_id, std::string_view new_id, std::int64_t at,
    const std::optional<std::vector<RowSnapshot>>& saved_rows, std::int64_t now) {
  auto& conn = store.connection;
  const TimeEntry e = TRY(get_time_entry(conn, entry_id));
  if (e.deleted_at) return std::unexpected(std::string(kEntryDeletedText));
  if (e.invoice_id) return std::unexpected(std::string(kInvoicedSplitText));
  if (e.status == EntryStatus::Approved) return std::unexpected(std::string(kLockedText));
  const bool building = e.status == EntryStatus::Building;
  // The recorded end of a building entry can lag behind the clock. With a recorded end of minute
  // 10 and now at 20, end is 20 and a split at 15 is accepted.
  const std::int64_t end = building ? std::max(e.ended_at, now) : e.ended_at;
  // Strict on both sides, so neither part is empty: an entry from 0 to 60 refuses 0 and 60.
  if (!(e.started_at < at && at < end)) return std::unexpected(std::string(kSplitOutsideText));

  // Segments not yet given to an entry are claimed for the building entry first; the queries below
  // select by entry_id and would pass them over.
  if (building)
    TRY(
        conn.execute("UPDATE segments SET entry_id = ?1\n"
                     "                     WHERE entry_id IS NULL AND kind != 'break' AND started_at >= ?2;",
                     entry_id, e.started_at));
  // The ids are collected before anything is cut, and the block ends the SELECT, so split_segment
  // does not change the table while it is being read.
  std::vector<std::int64_t> spanning;
  {
    auto st =
        TRY(conn.query("SELECT id FROM segments\n"
                       "                     WHERE entry_id = ?1 AND started_at < ?2 AND "
                       "(ended_at IS NULL OR ended_at > ?2);",
                       entry_id, at));
    while (TRY(st.step())) spanning.push_back(st.get_int64(0));
  }
  const std::optional<std::string> new_entry(new_id);
  for (std::int64_t seg : spanning) TRY(split_segment(store, seg, entry_id, at, new_entry));
  // Takes the segments that lie wholly in the second part. For a split at 30, one from 40 to 60
  // moves here, while one from 20 to 40 was cut above.
  TRY(conn.execute("UPDATE segments SET entry_id = ?1 WHERE entry_id = ?2 AND started_at >= ?3;", new_id,
                   entry_id, at));

  // On redo the rows an undo removed come back under their old ids; the new entry's times are set
  // again below in either case.
  if (saved_rows) {
    TRY(restore_rows(conn, *saved_rows));
  } else {
    // invoice_id and deleted_at are left out; the checks above have already refused an entry that
    // has either. Both created_at and updated_at become now.
    static constexpr std::string_view kCopy =
        "INSERT INTO time_entries (id, started_at, ended_at, description, description_origin, category_id, "
        "project_id, status, approved_by, source, billable, created_at, updated_at)\n"
        "                         SELECT ?1, started_at, ended_at, description, description_origin, "
        "category_id, "
        "project_id, status, approved_by, source, billable, ?2, ?2\n"
        "                         FROM time_entries WHERE id = ?3;";
    TRY(conn.execute(kCopy, new_id, now, entry_id));
    TRY(copy_suggestions(conn, entry_id, new_id));
  }
  TRY(conn.execute("UPDATE time_entries SET started_at = ?1, ended_at = ?2, updated_at = ?3 WHERE id = ?4;",
                   at, end, now, new_id));
  // The new entry was copied before this update, so it stays building and goes on growing, while
  // the first part, now closed at the split, becomes pending.
  TRY(conn.execute(
      "UPDATE time_entries SET ended_at = ?1, updated_at = ?2,\n"
      "                   status = CASE WHEN status = 'building' THEN 'pending' ELSE status END\n"
      "                 WHERE id = ?3;",
      at, now, entry_id));
  // Done once the segments and times of both parts are settled.
  TRY(refresh_template_description(conn, entry_id));
  TRY(refresh_template_description(conn, new_id));
  record_event(conn, entry_id, "split", "user", std::nullopt, now);
  record_event(conn, new_id, "split", "user", std::nullopt, now);
  TimeEntry first = TRY(get_time_entry(conn, entry_id));
  TimeEntry second = TRY(get_time_entry(conn, new_id));
  return std::pair{std::move(first), std::move(second)};
}

db::Result<std::pair<TimeEntry, TimeEntry>> split_entry(ActivityStore& store, std::string_view id,
                                                        std::int64_t at, std::int64_t now) {
  auto before = TRY(snapshot_entry_row(store.connection, id));
  if (!before) return std::unexpected(std::string(kEntryGoneText));
  // Chosen here and not in split_apply, so that a redo can pass the recorded id and later records
  // naming it still match.
  const std::string new_id = util::uuid_v7();
  auto frame = TRY(HistoryFrame::open(store));
  auto pair = TRY(split_apply(store, id, new_id, at, std::nullopt, now));
  TRY(frame.release());
  // new_entry_rows starts absent because the new entry exists; an undo fills it and a redo empties
  // it.
  store.history.push(HistoryItem{SplitRecord{std::string(id), new_id, std::move(*before), std::nullopt, at}});
  return pair;
}

db::Result<std::pair<TimeEntry, std::vector<RowSnapshot>>> merge_apply(ActivityStore& store,
                                                                       std::string_view primary_id,
                                                                       std::string_view secondary_id,
                                                                       std::int64_t now) {
  auto& conn = store.connection;
  // Tested first so that a self-merge gets its own message; an entry from 0 to 60 would otherwise
  // fail the border check.
  if (primary_id == secondary_id) return std::unexpected(std::string(kMergeSelfText));
  const TimeEntry p = TRY(load_or(conn, primary_id, kPrimaryMissingText));
  const TimeEntry s = TRY(load_or(conn, secondary_id, kSecondaryMissingText));
  if (p.invoice_id || s.invoice_id) return std::unexpected(std::string(kInvoicedMergeText));
  if (p.status == EntryStatus::Approved || s.status == EntryStatus::Approved)
    return std::unexpected(std::string(kLockedText));
  // Either order will do, but the times must be equal to the millisecond; a gap or an overlap is
  // refused.
  if (p.ended_at != s.started_at && s.ended_at != p.started_at)
    return std::unexpected(std::string(kMergeBorderText));

  const bool any_building = p.status == EntryStatus::Building || s.status == EntryStatus::Building;
  const std::int64_t start = std::min(p.started_at, s.started_at);
  std::int64_t end = std::max(p.ended_at, s.ended_at);
  if (any_building) end = std::max(end, now);
  // The merged entry goes on building only if one of the two was building and both are automatic.
  // Otherwise a building primary becomes pending, and another status is kept: building auto with
  // pending manual gives pending.
  EntryStatus status = p.status == EntryStatus::Building ? EntryStatus::Pending : p.status;
  if (any_building && p.source == EntrySource::Auto && s.source == EntrySource::Auto)
    status = EntryStatus::Building;

  // Moved before the delete, so that the segments no longer belong to the secondary when its rows
  // are removed.
  TRY(conn.execute("UPDATE segments SET entry_id = ?1 WHERE entry_id = ?2;", primary_id, secondary_id));
  auto removed = TRY(delete_entry_cascade(conn, secondary_id));
  // Only the span and status are written; category and project stay those of the primary.
  TRY(conn.execute(
      "UPDATE time_entries SET started_at = ?1, ended_at = ?2, status = ?3, updated_at = ?4 WHERE id = ?5;",
      start, end, word(status), now, primary_id));
  TRY(refresh_template_description(conn, primary_id));
  record_event(conn, primary_id, "merged", "user", std::nullopt, now);
  TimeEntry merged = TRY(get_time_entry(conn, primary_id));
  return std::pair{std::move(merged), std::move(removed)};
}

db::Result<TimeEntry> merge_entries(ActivityStore& store, std::string_view primary_id,
                                    std::string_view secondary_id, std::int64_t now) {
  auto primary_before = TRY(snapshot_entry_row(store.connection, primary_id));
  if (!primary_before) return std::unexpected(std::string(kPrimaryMissingText));
  // Read now because the merge deletes this row, and the record below needs its times.
  const TimeEntry secondary = TRY(get_time_entry(store.connection, secondary_id));

  auto frame = TRY(HistoryFrame::open(store));
  auto [merged, removed] = TRY(merge_apply(store, primary_id, secondary_id, now));
  // Taken before the release, so that a failed read cannot turn a stored
  // merge into a reported failure.
  auto primary_after = TRY(snapshot_entry_row(store.connection, primary_id));
  if (!primary_after) return std::unexpected(std::string(kPrimaryMissingText));
  TRY(frame.release());

  const auto& before_end = (*primary_before)[col::kEndedAt];
  // Tells undo on which side of the border the secondary's segments lie. Primary 0 to 60 with
  // secondary 60 to 120: 60 < 60 is false, so it comes after and the border is its start, 60. With
  // the roles swapped, 0 < 120 holds and the border is its end, again 60.
  const bool secondary_after = !(std::holds_alternative<std::int64_t>(before_end) &&
                                 secondary.started_at < std::get<std::int64_t>(before_end));
  MergeRecord record{std::string(primary_id),
                     std::string(secondary_id),
                     std::move(*primary_before),
                     std::move(*primary_after),
                     std::move(removed),
                     secondary_after ? secondary.started_at : secondary.ended_at,
                     secondary_after};
  store.history.push(HistoryItem{std::move(record)});
  return merged;
}

}  // namespace activity::history
