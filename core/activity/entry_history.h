// The undo and redo lists of the time-entry operations, held in the store and
// changed only by those operations under the store lock. Opening the store
// creates them empty; nothing saves them.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "activity/history/history_records.h"

namespace activity {

// One undoable operation.
struct HistoryItem {
  std::variant<history::EntriesRecord, history::SplitRecord, history::MergeRecord, history::DeletionSnapshot>
      payload;

  // What undo and redo report and the "undone"/"redone" events carry.
  std::string_view label() const;
  bool operator==(const HistoryItem&) const = default;
};

struct EntryHistory {
  static constexpr std::size_t kMaxUndo = 100;

  std::vector<HistoryItem> undo;  // newest last
  std::vector<HistoryItem> redo;  // newest last

  // A new operation: appended to the undo list (the oldest dropped beyond
  // kMaxUndo); the redo list is emptied.
  void push(HistoryItem item);
};

}  // namespace activity
