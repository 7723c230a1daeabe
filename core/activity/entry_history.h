// The undo and redo lists of the time-entry operations, held in the store and
// changed only by those operations under the store lock. Opening the store
// creates them empty.
#pragma once

#include <vector>

namespace activity {

// One undoable operation. Its contents come with the time-entry operations
// that record and replay it.
struct HistoryItem {};

struct EntryHistory {
  std::vector<HistoryItem> undo;
  std::vector<HistoryItem> redo;
};

}  // namespace activity
