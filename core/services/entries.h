// The time-entry operations over AppState, shared by the socket and the web
// interface's commands: each takes the lock it needs (the store's for
// anything that writes or needs the open segment, the reading connection for
// queries), calls the store or the entry history, releases the lock and
// answers the typed records. Entries are named by id here; callers that
// accept references resolve them first (services/resolve.h). Operations that
// stamp take `now`. None emits change events. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/entries_export.h"
#include "activity/entry_detail.h"
#include "activity/entry_filter.h"
#include "activity/history/entry_payloads.h"
#include "activity/reports.h"
#include "activity/time_entry.h"
#include "services/error.h"

class AppState;

namespace services {

// Who approves the entries that an approval from the user approves.
inline constexpr std::string_view kApprover = "user";

// Up to `limit` entries matching the filter, newest first, with their AI
// state, and whether more match. The store clamps the limit to 1..5000.
struct EntryPage {
  std::vector<activity::TimeEntry> entries;
  bool truncated = false;
};
Result<EntryPage> query_entries(AppState& state, const activity::EntryFilter& filter, std::uint32_t limit);
// Entries overlapping [start, end] with their AI state, oldest first.
Result<std::vector<activity::TimeEntry>> list_entries_between(AppState& state, std::int64_t start_ms,
                                                              std::int64_t end_ms);
Result<activity::EntryDetail> entry_detail(AppState& state, std::string_view id);

Result<activity::TimeEntry> create_entry(AppState& state, const activity::NewTimeEntry& entry,
                                         std::int64_t now);
// The edited entries, as the history answers them.
Result<std::vector<activity::TimeEntry>> edit_entries(AppState& state, std::span<const std::string> ids,
                                                      const activity::UpdateTimeEntry& patch,
                                                      std::int64_t now);
// The entries as stored afterwards, in the order of `ids`, without ids that
// no longer name a live entry. A failed re-read fails the call although the
// change is stored.
Result<std::vector<activity::TimeEntry>> approve_entries(AppState& state, std::span<const std::string> ids,
                                                         std::int64_t now);
Result<std::vector<activity::TimeEntry>> unapprove_entries(AppState& state, std::span<const std::string> ids,
                                                           std::int64_t now);
Result<void> reject_entry(AppState& state, std::string_view id, std::int64_t now);
// The entry that now ends at `at`, then the one that starts there.
Result<std::pair<activity::TimeEntry, activity::TimeEntry>> split_entry(AppState& state, std::string_view id,
                                                                        std::int64_t at, std::int64_t now);
Result<activity::TimeEntry> merge_entries(AppState& state, std::string_view primary_id,
                                          std::string_view secondary_id, std::int64_t now);
// Deleted with one undo item.
Result<void> delete_entries(AppState& state, std::span<const std::string> ids, std::int64_t now);
// Undoes (or redoes) the newest history item: its label, or nothing when
// there was nothing to undo or redo.
Result<std::optional<std::string>> undo_or_redo(AppState& state, bool undo, std::int64_t now);
// Regroups the segments of [from, to) into entries, then answers the entries
// of the range with their AI state.
Result<std::vector<activity::TimeEntry>> rebuild_entries(AppState& state, std::int64_t from, std::int64_t to,
                                                         std::int64_t now);

Result<activity::ExportText> export_entries(AppState& state, const activity::EntryFilter& filter,
                                            activity::ExportFormat format);
Result<activity::ExportFile> export_entries_to_file(AppState& state, const activity::EntryFilter& filter,
                                                    activity::ExportFormat format,
                                                    const std::filesystem::path& directory);
Result<std::vector<activity::ReportRow>> run_report(AppState& state, const activity::EntryFilter& filter,
                                                    std::span<const std::uint64_t> boundaries,
                                                    activity::ReportGroup group);

// How many live entries the filter selects, counting no further than `cap`.
Result<std::uint64_t> count_entries(AppState& state, const activity::EntryFilter& filter, std::uint64_t cap);

}  // namespace services
