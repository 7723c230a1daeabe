// Deleting time entries, a category or a project with everything that hangs
// on them, as one undoable operation ("Delete"). Entries, categories,
// projects and rules are marked deleted and links to a removed category or
// project are cleared; only the deleted entries' segments leave the
// database. The DeletionSnapshot in the undo item replays the change in
// either direction. Called with the store lock held, on the store's
// connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "activity/activity_store.h"
#include "activity/history/history_records.h"
#include "util/sqlite.h"

namespace activity::history {

inline constexpr const char* kNothingToDeleteText = "Those items no longer exist.";
inline constexpr const char* kAffectsApprovedText =
    "This deletion affects approved entries. Unapprove those entries before deleting their category or "
    "project.";
inline constexpr const char* kAffectsInvoicedText =
    "This deletion affects invoiced time. Remove its draft invoice first; finalized time cannot be deleted.";
inline constexpr const char* kDeletionConflictText =
    "The deleted items have changed since this operation; undo/redo cannot safely overwrite them.";

// Deletes the entries `ids` (each one also takes its category and project
// with it), or the category, or the project, in one transaction, and pushes
// the undo item. Callers pass one kind at a time.
db::Result<void> delete_with_undo(ActivityStore& store, std::span<const std::string> ids,
                                  const std::optional<std::string>& category,
                                  const std::optional<std::string>& project, std::int64_t now);

// What the deletion would change, read only.
db::Result<DeletionSnapshot> snapshot_deletion(db::Connection& conn, std::span<const std::string> ids,
                                               const std::optional<std::string>& category,
                                               const std::optional<std::string>& project, std::int64_t now);

// Forwards (reverse false) deletes, in reverse restores. Every write is a
// compare-and-set on the state the other direction left; any row that has
// changed since fails the whole call. Run it inside the caller's transaction.
db::Result<void> apply_deletion(const DeletionSnapshot& snapshot, db::Connection& conn, bool reverse,
                                std::int64_t now);

// Drops the store's open segment and pending sample when the deletion removed
// that segment, so that the next capture tick starts a new one.
void forget_deleted_open_segment(ActivityStore& store, const DeletionSnapshot& snapshot);

}  // namespace activity::history
