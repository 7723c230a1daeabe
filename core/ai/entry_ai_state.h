// EntryAiState: how far the suggestion worker got with one time entry, as the
// entry lists show it next to the entry. A plain value; any thread.
#pragma once

#include <optional>
#include <string>

namespace ai::store {

struct EntryAiState {
  std::optional<std::string> state;  // the state of the entry's "classify" job
  std::optional<double> category_confidence;
  std::optional<double> project_confidence;

  bool operator==(const EntryAiState&) const = default;
};

}  // namespace ai::store
