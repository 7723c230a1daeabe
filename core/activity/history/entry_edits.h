// Editing, rejecting and adding time entries: three undoable operations of
// the entry history, each run in the history frame and pushed as one item
// ("Edit", "Reject", "Add"). Called with the store lock held, on the store's
// connection; `now` stamps every time they write.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_store.h"
#include "activity/history/entry_payloads.h"
#include "activity/time_entry.h"
#include "ai/suggestions.h"
#include "util/sqlite.h"

namespace activity::history {

inline constexpr const char* kDescriptionEmptyText = "Entry description cannot be empty";
inline constexpr const char* kApproveThroughApprovalText =
    "Entries are approved by approving them, not by setting their status.";

// Applies the patch to each id in the order given (an id given twice is
// patched twice) and answers the entries as re-read, one per id. Approved and
// missing entries (deleted ones count as missing) fail the whole edit.
db::Result<std::vector<TimeEntry>> edit_entries(ActivityStore& store, std::span<const std::string> ids,
                                                const UpdateTimeEntry& patch, std::int64_t now);

// Throws the entry's classification away: open suggestions become
// "rejected", the category is cleared (the project only when it came from the
// suggestion just rejected), and the entry goes back to pending.
db::Result<void> reject_entry(ActivityStore& store, std::string_view id, std::int64_t now);

// A manual entry: approved by "user" unless it is blank or asked for review;
// blank entries that have ended are queued for classification, approved ones
// for embedding. Answers the entry as stored.
db::Result<TimeEntry> create_manual_entry(ActivityStore& store, const NewTimeEntry& entry, std::int64_t now);

// Refuses [start, end) when a live approved entry overlaps it (touching ends
// do not overlap).
db::Result<void> overlaps_approved(db::Connection& conn, std::int64_t start, std::int64_t end);

// Marks the entry's latest suggestions that have no outcome yet "rejected";
// answers those it marked.
db::Result<std::vector<ai::store::Suggestion>> reject_latest_suggestions(db::Connection& conn,
                                                                         std::string_view entry_id,
                                                                         std::int64_t now);

// The entry by id when it is live; a deleted entry answers "Query returned no
// rows" like a missing one.
db::Result<TimeEntry> load_live_entry(db::Connection& conn, std::string_view id);
class StatementCache;
db::Result<TimeEntry> load_live_entry(StatementCache& cache, std::string_view id);

}  // namespace activity::history
