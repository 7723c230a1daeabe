// The reads behind the local command protocol's replies: the status of a day,
// the stopwatch list, entry pages, exports, reports, project statistics and
// rules, and the names map. Each takes one lock of AppState at a time and
// releases it before the next (the status asks the host with none held);
// every store failure is FAILED with the store's text. Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entries_export.h"
#include "activity/entry_filter.h"
#include "activity/reports.h"
#include "activity/time_entry.h"
#include "activity/timers.h"
#include "projects/project_store.h"
#include "projects/rules.h"
#include "rpc/host.h"
#include "rpc/protocol.h"
#include "rpc/replies.h"

class AppState;

namespace rpc {

template <class T>
using Fetched = std::expected<T, ApiError>;

// The most entries one list may ask for, and the most pending entries the
// status counts.
inline constexpr std::uint32_t kMaxListLimit = 5000;

// {running, appVersion, activity, pendingEntries, timers, breaks} for the day
// that starts at `day_start`, as of `now`.
Fetched<Json> status_reply(const RpcContext& context, std::uint64_t day_start, std::int64_t now);

Fetched<activity::TimerList> load_timers(AppState& state);

// Up to `limit` entries (1 to kMaxListLimit) newest first, and whether more
// match the filter.
struct EntryPage {
  std::vector<activity::TimeEntry> entries;
  bool truncated = false;
};
Fetched<EntryPage> query_entries(AppState& state, const activity::EntryFilter& filter, std::uint32_t limit);

Fetched<activity::ExportText> export_entries(AppState& state, const activity::EntryFilter& filter,
                                             activity::ExportFormat format);
Fetched<std::vector<activity::ReportRow>> run_report(AppState& state, const activity::EntryFilter& filter,
                                                     std::span<const std::uint64_t> boundaries,
                                                     activity::ReportGroup group);
// True when some boundary is not greater than the one before it.
bool boundaries_out_of_order(std::span<const std::uint64_t> boundaries);

Fetched<std::vector<projects::ProjectStats>> load_project_stats(AppState& state, std::uint64_t range_start,
                                                                std::uint64_t range_end,
                                                                std::uint64_t month_start);
std::optional<projects::ProjectStats> find_project_stats(const std::vector<projects::ProjectStats>& stats,
                                                         std::string_view project_id);
Fetched<std::vector<projects::ProjectRule>> load_project_rules(AppState& state, std::string_view project_id);

// Every live category, project and client id mapped to its name.
Fetched<Json> load_names(AppState& state);

}  // namespace rpc
