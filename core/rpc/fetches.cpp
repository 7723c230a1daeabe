/*
 * Turns store queries into protocol results: a fetch locks one handle of AppState, runs its query
 * and passes a failure through or_failed, whose error TRY hands to the caller. Capture data and
 * the names come from state.store, entries, reports and project data from state.reader,
 * stopwatches from state.timers. A guard lives to the end of its scope, so status_reply keeps its
 * first two in inner blocks and calls load_timers, which locks for itself, with neither held. The
 * status and the page query share count_entries, whose cap bounds the work.
 */
#include "rpc/fetches.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "activity/sql_value.h"
#include "activity/summaries.h"
#include "ai/entries_with_ai.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "rpc/locks.h"
#include "state/app_state.h"
#include "util/try.h"

namespace rpc {

namespace {

// Clamps instead of wrapping: 18446744073709551615 becomes 9223372036854775807, where a plain cast
// would give -1 and turn a far-future bound into one before the epoch.
std::int64_t as_signed(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(v);
}

Json tick_to_json(const activity::ActivityTick& tick) {
  Json o = Json::object();
  // Without a current segment the key is still written, as null.
  o["current"] = tick.current ? segment_to_json(*tick.current) : Json(nullptr);
  o["trackedMs"] = tick.tracked_ms;
  o["focusMs"] = tick.focus_ms;
  o["breakMs"] = tick.break_ms;
  o["unreviewed"] = tick.unreviewed;
  o["idleMs"] = tick.idle_ms;
  o["idleThresholdMs"] = tick.idle_threshold_ms;
  o["captureEnabled"] = tick.capture_enabled;
  o["inTrackingHours"] = tick.in_tracking_hours;
  o["trackingActive"] = tick.tracking_active;
  return o;
}

// How many entries the filter selects, counting no further than `cap`.
db::Result<std::uint64_t> count_entries(db::Connection& conn, const activity::EntryFilter& filter,
                                        std::uint64_t cap) {
  // The LIMIT sits in the inner query, so counting ends once `cap` rows match; on the outer COUNT,
  // which yields a single row, it would bound nothing. The LEFT JOIN itself drops no entry that
  // lacks a project.
  static constexpr std::string_view kSql = R"sql(
    SELECT COUNT(*) FROM (
      SELECT 1 FROM time_entries te LEFT JOIN projects p ON p.id = te.project_id
      WHERE {} LIMIT ?
    )
  )sql";
  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  auto st = TRY(conn.prepare(fmt::format(fmt::runtime(kSql), where.where_clause)));
  TRY(activity::bind_params(st, where.params));
  // Parameters are numbered from 1 and the LIMIT comes after the filter's own: with three filter
  // parameters the cap is number 4.
  TRY(st.bind(static_cast<int>(where.params.size()) + 1, static_cast<std::int64_t>(cap)));
  if (!TRY(st.step())) return std::unexpected(std::string(db::kNoRows));
  return static_cast<std::uint64_t>(st.get<std::int64_t>(0));
}

}  // namespace

Fetched<Json> status_reply(const RpcContext& context, std::uint64_t day_start, std::int64_t now) {
  AppState& state = context.state;
  const std::int64_t since = as_signed(day_start);
  // Declared outside the block so that it outlives the store lock.
  Json activity;
  {
    auto store = TRY(lock(state.store));
    const auto status = store->capture_status(now);
    // The tick holds the snapshot's figures without its segment list, which
    // the status leaves out.
    activity =
        tick_to_json(TRY(or_failed(activity::load_activity_tick(store->connection, status, since, now))));
  }

  activity::EntryFilter pending;
  pending.start_ms = day_start;
  // A negative `now` counts as 0, since the cast would wrap it to a huge bound. The end lies one
  // past `now`: 1000 gives 1001, and -5 gives 1.
  pending.end_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0)) + 1;
  pending.status = "pending";
  std::uint64_t pending_entries = 0;
  {
    auto reader = TRY(lock(state.reader));
    // The count stops at the cap, so 7000 pending entries are reported as 5000.
    pending_entries = TRY(or_failed(count_entries(*reader, pending, kMaxListLimit)));
  }

  std::optional<Json> breaks;
  // A null host leaves `breaks` empty, and the reply then says running false and breaks null.
  if (context.host) breaks = context.host->break_status();
  auto timers = TRY(load_timers(state));

  Json reply = Json::object();
  reply["running"] = context.host != nullptr;
  reply["appVersion"] = kAppVersion;
  reply["activity"] = std::move(activity);
  reply["pendingEntries"] = pending_entries;
  reply["timers"] = timers_to_json(timers);
  reply["breaks"] = breaks ? std::move(*breaks) : Json(nullptr);
  return reply;
}

Fetched<activity::TimerList> load_timers(AppState& state) {
  auto timers = TRY(lock(state.timers));
  return or_failed(activity::list_timers(*timers));
}

Fetched<EntryPage> query_entries(AppState& state, const activity::EntryFilter& filter, std::uint32_t limit) {
  // Held over the page query and the count below, so no other holder of this lock can use the
  // reader between the two.
  auto reader = TRY(lock(state.reader));
  EntryPage page;
  // One row more than asked tells whether the list goes on.
  page.entries = TRY(or_failed(ai::store::query_entries_with_ai(*reader, filter, limit + 1)));
  // With a limit of 50 the query asks for 51 rows. If 51 come back, the last is dropped and the
  // page is marked truncated; 50 or fewer mean the list ended, unless the store's own maximum cut
  // it, which the next branch settles.
  if (page.entries.size() > limit) {
    page.entries.resize(limit);
    page.truncated = true;
  } else if (limit >= ai::store::kMaxEntryListLimit && page.entries.size() == limit) {
    // The store's query stops at its own maximum, so at that limit the extra
    // row cannot come back: count instead.
    page.truncated = TRY(or_failed(count_entries(*reader, filter, std::uint64_t{limit} + 1))) > limit;
  }
  return page;
}

Fetched<activity::ExportText> export_entries(AppState& state, const activity::EntryFilter& filter,
                                             activity::ExportFormat format) {
  auto reader = TRY(lock(state.reader));
  return or_failed(activity::export_entries(*reader, filter, format));
}

// The boundaries are handed on as given; boundaries_out_of_order is a separate check that is not
// called here.
Fetched<std::vector<activity::ReportRow>> run_report(AppState& state, const activity::EntryFilter& filter,
                                                     std::span<const std::uint64_t> boundaries,
                                                     activity::ReportGroup group) {
  auto reader = TRY(lock(state.reader));
  return or_failed(activity::run_report(*reader, filter, boundaries, group));
}

// Equal neighbours count as out of order: 10, 20, 20 gives true, 10, 20, 30 false. Starting at
// index 1 makes an empty or one-element span pass.
bool boundaries_out_of_order(std::span<const std::uint64_t> boundaries) {
  for (std::size_t i = 1; i < boundaries.size(); ++i)
    if (boundaries[i] <= boundaries[i - 1]) return true;
  return false;
}

// The bounds go through as_signed, so an end above the signed maximum stays in the far future.
Fetched<std::vector<projects::ProjectStats>> load_project_stats(AppState& state, std::uint64_t range_start,
                                                                std::uint64_t range_end,
                                                                std::uint64_t month_start) {
  auto reader = TRY(lock(state.reader));
  return or_failed(projects::collect_project_stats(*reader, as_signed(range_start), as_signed(range_end),
                                                   as_signed(month_start)));
}

// Scans in order and returns a copy of the first match, which stays valid after the vector is
// gone.
std::optional<projects::ProjectStats> find_project_stats(const std::vector<projects::ProjectStats>& stats,
                                                         std::string_view project_id) {
  for (const auto& s : stats)
    if (s.project_id == project_id) return s;
  return std::nullopt;
}

Fetched<std::vector<projects::ProjectRule>> load_project_rules(AppState& state, std::string_view project_id) {
  auto reader = TRY(lock(state.reader));
  return or_failed(projects::list_project_rules(*reader, project_id));
}

// The three kinds share one flat object, so an id found in two lists would keep the name written
// last, clients after projects after categories. If one list fails, the names gathered so far are
// dropped and the error is returned.
Fetched<Json> load_names(AppState& state) {
  auto store = TRY(lock(state.store));
  auto& conn = store->connection;
  Json names = Json::object();
  for (const auto& c : TRY(or_failed(projects::list_categories(conn)))) names[c.id] = c.name;
  for (const auto& p : TRY(or_failed(projects::list_projects(conn)))) names[p.id] = p.name;
  for (const auto& c : TRY(or_failed(projects::list_clients(conn)))) names[c.id] = c.name;
  return names;
}

}  // namespace rpc
