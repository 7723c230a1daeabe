#include "services/entries.h"

#include <fmt/format.h>

#include "activity/history/approval.h"
#include "activity/history/deletion.h"
#include "activity/history/entry_edits.h"
#include "activity/history/split_merge.h"
#include "activity/history/undo_redo.h"
#include "activity/sql_value.h"
#include "activity/store_entries.h"
#include "ai/entries_with_ai.h"
#include "services/access.h"
#include "state/app_state.h"
#include "util/try.h"

namespace services {

namespace {

// Reports over a longer range read the kept table of entries, even when it
// must first be loaded: they read about as many rows either way.
constexpr std::uint64_t kTableReportMs = 7 * 86'400'000ULL;

db::Result<std::uint64_t> count_matching(db::Connection& conn, const activity::EntryFilter& filter,
                                         std::uint64_t cap) {
  static constexpr std::string_view kSql = R"sql(
    SELECT COUNT(*) FROM (
      SELECT 1 FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id
      WHERE {} LIMIT ?
    )
  )sql";
  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), where.where_clause)));
  TRY(activity::bind_params(st, where.params));
  TRY(st.bind(static_cast<int>(where.params.size()) + 1, static_cast<std::int64_t>(cap)));
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  return static_cast<std::uint64_t>(st.get<std::int64_t>(0));
}

}  // namespace

Result<EntryPage> query_entries(AppState& state, const activity::EntryFilter& filter, std::uint32_t limit) {
  return on_reader(state, [&](db::Connection& conn) -> db::Result<EntryPage> {
    EntryPage page;
    // One row more than asked tells whether the list goes on.
    page.entries = TRY(ai::store::query_entries_with_ai(conn, filter, limit + 1));
    if (page.entries.size() > limit) {
      page.entries.resize(limit);
      page.truncated = true;
    } else if (limit >= ai::store::kMaxEntryListLimit && page.entries.size() == limit) {
      // The store's query stops at its own maximum, so at that limit the
      // extra row cannot come back: count instead.
      page.truncated = TRY(count_matching(conn, filter, std::uint64_t{limit} + 1)) > limit;
    }
    return page;
  });
}

Result<std::vector<activity::TimeEntry>> list_entries_between(AppState& state, std::int64_t start_ms,
                                                              std::int64_t end_ms) {
  return on_reader(
      state, [&](db::Connection& conn) { return ai::store::list_entries_with_ai(conn, start_ms, end_ms); });
}

Result<activity::EntryDetail> entry_detail(AppState& state, std::string_view id) {
  return on_reader(state, [&](db::Connection& conn) { return activity::load_entry_detail(conn, id); });
}

Result<activity::TimeEntry> create_entry(AppState& state, const activity::NewTimeEntry& entry,
                                         std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return activity::history::create_manual_entry(s, entry, now);
  });
}

Result<std::vector<activity::TimeEntry>> edit_entries(AppState& state, std::span<const std::string> ids,
                                                      const activity::UpdateTimeEntry& patch,
                                                      std::int64_t now) {
  return on_store(
      state, [&](activity::ActivityStore& s) { return activity::history::edit_entries(s, ids, patch, now); });
}

Result<std::vector<activity::TimeEntry>> approve_entries(AppState& state, std::span<const std::string> ids,
                                                         std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) -> db::Result<std::vector<activity::TimeEntry>> {
    TRY(activity::history::approve_entries(s, ids, kApprover, now));
    return activity::get_time_entries(s, ids);
  });
}

Result<std::vector<activity::TimeEntry>> unapprove_entries(AppState& state, std::span<const std::string> ids,
                                                           std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) -> db::Result<std::vector<activity::TimeEntry>> {
    TRY(activity::history::unapprove_entries(s, ids, now));
    return activity::get_time_entries(s, ids);
  });
}

Result<void> reject_entry(AppState& state, std::string_view id, std::int64_t now) {
  return on_store(state,
                  [&](activity::ActivityStore& s) { return activity::history::reject_entry(s, id, now); });
}

Result<std::pair<activity::TimeEntry, activity::TimeEntry>> split_entry(AppState& state, std::string_view id,
                                                                        std::int64_t at, std::int64_t now) {
  return on_store(state,
                  [&](activity::ActivityStore& s) { return activity::history::split_entry(s, id, at, now); });
}

Result<activity::TimeEntry> merge_entries(AppState& state, std::string_view primary_id,
                                          std::string_view secondary_id, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return activity::history::merge_entries(s, primary_id, secondary_id, now);
  });
}

Result<void> delete_entries(AppState& state, std::span<const std::string> ids, std::int64_t now) {
  return on_store(state, [&](activity::ActivityStore& s) {
    return activity::history::delete_with_undo(s, ids, std::nullopt, std::nullopt, now);
  });
}

Result<std::optional<std::string>> undo_or_redo(AppState& state, bool undo, std::int64_t now) {
  return on_store(state,
                  [&](activity::ActivityStore& s) { return activity::history::undo_or_redo(s, undo, now); });
}

Result<std::vector<activity::TimeEntry>> rebuild_entries(AppState& state, std::int64_t from, std::int64_t to,
                                                         std::int64_t now) {
  // Only the regrouping writes, and a long range (a month) regroups in
  // windows, each its own short write under the store lock, so the capture
  // tick waits for one window at most. Where to cut is read first, and the
  // answer last, on a reading connection.
  const auto cuts = TRY(on_reader(state, [&](db::Connection& conn) {
    return activity::entry_build_cuts(conn, from, to, now, activity::kBuildBatchSegments);
  }));
  std::int64_t since = from;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const bool last = i == cuts.size();
    const activity::BuildBatch batch{.since = since,
                                     .until = last ? to : cuts[i] - 1,
                                     .first = i == 0,
                                     .last = last,
                                     .window_since = from};
    TRY(on_store(state,
                 [&](activity::ActivityStore& s) { return activity::build_entries_batch(s, batch, now); }));
    if (!last) since = cuts[i];
    // A thread that waited for the store lock (the capture tick) takes it
    // now, before this loop takes it again for the next window.
    state.store.let_waiters_in();
    // Past a thousand pages of log, SQLite copies the log into the database
    // inside a commit, under the store lock and with a sync of the file (a
    // quarter of a second on a busy disk). Copied here, outside the lock,
    // that checkpoint finds nothing left to do. A checkpoint that fails
    // fails no build: the next one, or SQLite's own, copies the rest.
    (void)on_reader(state, [](db::Connection& conn) { return conn.exec("PRAGMA wal_checkpoint(PASSIVE);"); });
  }
  return list_entries_between(state, from, to);
}

Result<activity::ExportText> export_entries(AppState& state, const activity::EntryFilter& filter,
                                            activity::ExportFormat format) {
  return on_reader(state,
                   [&](db::Connection& conn) { return activity::export_entries(conn, filter, format); });
}

Result<activity::ExportFile> export_entries_to_file(AppState& state, const activity::EntryFilter& filter,
                                                    activity::ExportFormat format,
                                                    const std::filesystem::path& directory) {
  return on_reader(state, [&](db::Connection& conn) {
    return activity::export_entries_to_file(conn, filter, format, directory);
  });
}

Result<std::vector<activity::ReportRow>> run_report(AppState& state, const activity::EntryFilter& filter,
                                                    std::span<const std::uint64_t> boundaries,
                                                    activity::ReportGroup group) {
  // Reports over more than a week read the kept table, loading it when
  // entries changed; shorter ones use it only while it is current. Without
  // a table the report reads the database.
  const bool wide = filter.end_ms > filter.start_ms && filter.end_ms - filter.start_ms > kTableReportMs;
  return on_reader(state, [&](db::Connection& conn) {
    const auto table = state.report_tables.current(conn, wide).value_or(nullptr);
    return activity::run_report(conn, filter, boundaries, group, table.get());
  });
}

Result<std::uint64_t> count_entries(AppState& state, const activity::EntryFilter& filter, std::uint64_t cap) {
  return on_reader(state, [&](db::Connection& conn) { return count_matching(conn, filter, cap); });
}

}  // namespace services
