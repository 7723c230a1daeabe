// What an undoable time-entry operation leaves behind for undo and redo: row
// snapshots of the entries it changed, the suggestion outcomes it changed,
// the records of splits and merges, and the deletion snapshot. Plain values
// owned by their history item; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/segment.h"
#include "activity/snapshots.h"
#include "activity/sql_value.h"

namespace activity::history {

// The fourteen values of one time_entries row in kEntryRowColumns order.
// `updated_at` is not among them, so a write that only stamps it leaves the
// snapshot unchanged.
using EntryRowSnapshot = std::vector<SqlValue>;

inline constexpr std::array<std::string_view, 14> kEntryRowColumns = {
    "id",     "started_at",  "ended_at", "description", "description_origin", "category_id", "project_id",
    "status", "approved_by", "source",   "billable",    "invoice_id",         "created_at",  "deleted_at"};

namespace col {
inline constexpr std::size_t kId = 0, kStartedAt = 1, kEndedAt = 2, kDescription = 3, kDescriptionOrigin = 4,
                             kCategoryId = 5, kProjectId = 6, kStatus = 7, kApprovedBy = 8, kSource = 9,
                             kBillable = 10, kInvoiceId = 11, kCreatedAt = 12, kDeletedAt = 13;
}

// What one operation did to one entry.
struct EntryChange {
  std::string id;
  EntryRowSnapshot after;
  std::optional<EntryRowSnapshot> before;  // absent: the operation created the entry
  // The rows of a created entry while an undo has removed it.
  std::optional<std::vector<RowSnapshot>> removed_rows;
  bool operator==(const EntryChange&) const = default;
};

// One suggestion whose outcome an operation changed (absent is NULL).
struct OutcomeChange {
  std::string suggestion_id;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool operator==(const OutcomeChange&) const = default;
};

// Edit, reject, add, approve and unapprove: the row changes in ascending
// entry id order, the outcome changes in ascending suggestion id order.
struct EntriesRecord {
  std::string label;  // "Edit", "Reject", "Add", "Accept" or "Unapprove"
  std::vector<EntryChange> changes;
  std::vector<OutcomeChange> outcomes;
  bool operator==(const EntriesRecord&) const = default;
};

struct SplitRecord {
  std::string entry_id;  // keeps the part before the split point
  std::string new_id;    // the part from the split point on; reused by every redo
  EntryRowSnapshot entry_before;
  // The new entry's rows while an undo has removed it.
  std::optional<std::vector<RowSnapshot>> new_entry_rows;
  std::int64_t at = 0;
  bool operator==(const SplitRecord&) const = default;
};

struct MergeRecord {
  std::string primary_id;
  std::string secondary_id;
  EntryRowSnapshot primary_before;
  EntryRowSnapshot primary_after;  // replaced by each redo
  // The rows removed with the secondary; taken out while an undo has put them back.
  std::optional<std::vector<RowSnapshot>> secondary_rows;
  std::int64_t border = 0;
  bool secondary_after = true;  // the secondary started where the primary ended
  bool operator==(const MergeRecord&) const = default;
};

// The three columns of an entry that a deletion changes.
struct EntryLinks {
  std::optional<std::int64_t> deleted_at;
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  bool operator==(const EntryLinks&) const = default;
};

struct EntryLinkChange {
  std::string id;
  EntryLinks before;
  EntryLinks after;
  bool operator==(const EntryLinkChange&) const = default;
};

struct DeletedCategory {
  std::string id;
  bool archived = false;  // before the deletion
  bool operator==(const DeletedCategory&) const = default;
};

// An app's two defaults before the deletion.
struct AppDefaults {
  std::string id;
  std::optional<std::string> default_category_id;
  std::optional<std::string> default_project_id;
  bool operator==(const AppDefaults&) const = default;
};

struct DeletionSnapshot {
  std::vector<EntryLinkChange> entries;     // ascending entry id
  std::vector<DeletedCategory> categories;  // ascending id
  std::vector<std::string> projects;        // ascending
  std::vector<std::string> rules;           // in the order found
  std::vector<AppDefaults> apps;            // in the order found
  std::vector<Segment> segments;            // the deleted entries' segments, open ones ended at `at`
  std::int64_t at = 0;
  bool operator==(const DeletionSnapshot&) const = default;
};

}  // namespace activity::history
