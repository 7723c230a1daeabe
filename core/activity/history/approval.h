// Approving and unapproving time entries: two undoable operations of the
// entry history ("Accept", "Unapprove"). Approval locks an entry against
// every other change, settles its open suggestions' outcomes and queues its
// text for embedding. Called with the store lock held, on the store's
// connection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "activity/activity_store.h"
#include "util/sqlite.h"

namespace activity::history {

inline constexpr const char* kInvoicedUnapproveText = "Invoiced entries cannot be unapproved";

// Approves each id in order; entries already approved are skipped. A building
// entry is closed at the later of its end and `now`. `approver` becomes
// `approved_by` and the events' actor. Missing or deleted ids fail the whole
// call.
db::Result<void> approve_entries(ActivityStore& store, std::span<const std::string> ids,
                                 std::string_view approver, std::int64_t now);

// Returns approved entries to pending; others are left alone. An invoiced
// entry fails the whole call.
db::Result<void> unapprove_entries(ActivityStore& store, std::span<const std::string> ids, std::int64_t now);

}  // namespace activity::history
