// Undo and redo of the time-entry operations: the newest item of one list is
// carried out backwards or forwards inside the "history" savepoint and moves
// to the other list. Before writing, each step checks that the rows it
// overwrites still hold what the operation (or the undo) left, and refuses
// otherwise. Called with the store lock held, on the store's connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/activity_store.h"
#include "activity/history/history_records.h"
#include "util/sqlite.h"

namespace activity::history {

// The label of the item undone or redone ("Edit", "Accept", "Split",
// "Delete", ...); nothing when the chosen list is empty. A failure leaves the
// item on its list, ready to be tried again.
db::Result<std::optional<std::string>> undo_or_redo(ActivityStore& store, bool undo, std::int64_t now);

// Carries one item out backwards (undo) or forwards inside an open savepoint,
// updating the rows it keeps for the way back.
db::Result<void> reapply_item(ActivityStore& store, HistoryItem& item, bool undo, std::int64_t now);

// The entry's row, refused with the conflict text when the entry is missing,
// deleted or invoiced.
db::Result<EntryRowSnapshot> load_live_row(db::Connection& conn, std::string_view id);
class StatementCache;
db::Result<EntryRowSnapshot> load_live_row(StatementCache& cache, std::string_view id);

// The columns 1..13 at which the two snapshots differ, ascending.
std::vector<std::size_t> changed_columns(const EntryRowSnapshot& expected, const EntryRowSnapshot& target);

}  // namespace activity::history
