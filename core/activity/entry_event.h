// EntryEvent: one row of entry_events, the history of one time entry (what
// happened, who did it, when). Written by the time-entry operations and the
// AI worker; read back by the entry detail. A plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace activity {

struct EntryEvent {
  std::string id;
  std::string entry_id;
  std::string kind;   // "created", "edited", "rejected", "accepted", ...
  std::string actor;  // who did it
  std::optional<std::string> payload;
  std::int64_t at = 0;
  bool operator==(const EntryEvent&) const = default;
};

// id, entry_id, kind, actor, payload, at of the current row, by position.
db::Result<EntryEvent> read_entry_event_row(const db::Statement& st);

}  // namespace activity
