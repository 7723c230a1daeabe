// Entry lists with their AI annotation: the classification job's state, the
// confidence of the current category and project suggestions, and the app or
// site that dominated each entry. Three queries per list, whatever its length.
// Functions of the caller's connection (the store's, under its lock).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "activity/entry_filter.h"
#include "activity/time_entry.h"
#include "ai/entry_ai_state.h"
#include "util/sqlite.h"

namespace ai::store {

// A time entry with its `ai` and `dominant_app` filled where known.
using EntryWithAi = activity::TimeEntry;

// Limits of a filtered list: 0 counts as 1, anything above the maximum as it.
inline constexpr std::uint32_t kMaxEntryListLimit = 5000;

// Entries not deleted that overlap [start, end], oldest start first.
db::Result<std::vector<EntryWithAi>> list_entries_with_ai(db::Connection& conn, std::int64_t start_ms,
                                                          std::int64_t end_ms);

// Entries matching the filter, newest start first (ties by id), at most `limit`.
db::Result<std::vector<EntryWithAi>> query_entries_with_ai(db::Connection& conn,
                                                           const activity::EntryFilter& filter,
                                                           std::uint32_t limit);

// Entry id to annotation, for the entries overlapping [start, end] that have
// a job or a confidence.
db::Result<std::unordered_map<std::string, EntryAiState>> load_entry_ai_states(db::Connection& conn,
                                                                               std::int64_t start_ms,
                                                                               std::int64_t end_ms);

// Entry id to the app (the domain, else the app name) with the most time inside it.
db::Result<std::unordered_map<std::string, std::string>> load_dominant_apps(db::Connection& conn,
                                                                            std::int64_t start_ms,
                                                                            std::int64_t end_ms);

}  // namespace ai::store
