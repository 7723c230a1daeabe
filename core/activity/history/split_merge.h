// Splitting one time entry in two at a moment, and merging two entries that
// meet end to start: undoable operations of the entry history that push their
// own records ("Split", "Merge") rather than row changes. Called with the
// store lock held, on the store's connection; a split may move the store's
// open segment to the remainder it cuts off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/activity_store.h"
#include "activity/snapshots.h"
#include "activity/time_entry.h"
#include "util/sqlite.h"

namespace activity::history {

inline constexpr const char* kEntryGoneText = "That entry no longer exists.";
inline constexpr const char* kEntryDeletedText = "That entry was deleted.";
inline constexpr const char* kInvoicedSplitText = "Invoiced entries cannot be split.";
inline constexpr const char* kSplitOutsideText = "Split point must be strictly inside the entry duration";
inline constexpr const char* kMergeSelfText = "An entry cannot be merged with itself";
inline constexpr const char* kPrimaryMissingText = "Primary entry not found";
inline constexpr const char* kSecondaryMissingText = "Secondary entry not found";
inline constexpr const char* kInvoicedMergeText = "Invoiced entries cannot be merged.";
inline constexpr const char* kMergeBorderText =
    "Time entries must start and stop at the same border to be mergeable";

// The entry ending at `at`, then the new entry starting there.
db::Result<std::pair<TimeEntry, TimeEntry>> split_entry(ActivityStore& store, std::string_view id,
                                                        std::int64_t at, std::int64_t now);
// The work of a split inside an open savepoint. `saved_rows` are the new
// entry's rows kept by an undo (a redo writes them back instead of copying
// the entry); absent for a new split.
db::Result<std::pair<TimeEntry, TimeEntry>> split_apply(
    ActivityStore& store, std::string_view entry_id, std::string_view new_id, std::int64_t at,
    const std::optional<std::vector<RowSnapshot>>& saved_rows, std::int64_t now);

// The primary entry, now spanning both.
db::Result<TimeEntry> merge_entries(ActivityStore& store, std::string_view primary_id,
                                    std::string_view secondary_id, std::int64_t now);
// The work of a merge inside an open savepoint: the primary as re-read and
// the rows removed with the secondary.
db::Result<std::pair<TimeEntry, std::vector<RowSnapshot>>> merge_apply(ActivityStore& store,
                                                                       std::string_view primary_id,
                                                                       std::string_view secondary_id,
                                                                       std::int64_t now);

}  // namespace activity::history
