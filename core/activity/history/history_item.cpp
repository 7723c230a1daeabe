/*
 * Names undo items for display and keeps the undo list within its limit, with each push also
 * discarding whatever could be redone.
 */
#include "activity/entry_history.h"

#include <iterator>
#include <utility>

namespace activity {

std::string_view HistoryItem::label() const {
  // std::visit needs an overload for every payload type, so a new record type without one fails to
  // compile.
  struct Label {
    std::string_view operator()(const history::EntriesRecord& r) const { return r.label; }
    std::string_view operator()(const history::SplitRecord&) const { return "Split"; }
    std::string_view operator()(const history::MergeRecord&) const { return "Merge"; }
    std::string_view operator()(const history::DeletionSnapshot&) const { return "Delete"; }
  };
  return std::visit(Label{}, payload);
}

void EntryHistory::push(HistoryItem item) {
  undo.push_back(std::move(item));
  redo.clear();
  if (undo.size() > kMaxUndo)
    undo.erase(undo.begin(), std::next(undo.begin(), static_cast<std::ptrdiff_t>(undo.size() - kMaxUndo)));
}

}  // namespace activity
