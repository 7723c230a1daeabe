// The entry operations as the store's callers reach them: each runs on the
// store's main connection (and, for builds and splits, its open segment).
// The caller holds AppState's store lock for the whole call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_store.h"
#include "activity/entry_builder.h"
#include "activity/entry_detail.h"
#include "activity/time_entry.h"
#include "util/sqlite.h"

namespace activity {

// Builds the entries of [since, until]; true when entries changed.
db::Result<bool> build_entries(ActivityStore& store, std::int64_t since, std::int64_t until,
                               std::int64_t now);
// Builds one window of a build cut by entry_build_cuts, in its own transaction.
db::Result<bool> build_entries_batch(ActivityStore& store, const BuildBatch& batch, std::int64_t now);
// Builds, then answers the entries overlapping [since, until] with their AI state.
db::Result<std::vector<TimeEntry>> rebuild_entries(ActivityStore& store, std::int64_t since,
                                                   std::int64_t until, std::int64_t now);
// Cuts a segment of an entry at `at`; the open segment follows its remainder.
db::Result<void> split_segment(ActivityStore& store, std::int64_t segment_id, std::string_view entry_id,
                               std::int64_t at, const std::optional<std::string>& remainder_entry_id);

db::Result<TimeEntry> get_time_entry(ActivityStore& store, std::string_view id);
db::Result<std::vector<TimeEntry>> get_time_entries(ActivityStore& store, std::span<const std::string> ids);
db::Result<EntryDetail> load_entry_detail(ActivityStore& store, std::string_view id);

}  // namespace activity
