// Daily roll-ups: per UTC day and segment kind, the total time of segments
// that ended more than 90 days ago, kept so that history survives the
// retention purge of the segments themselves. Run on the store connection
// with the store lock held (at store opening).
//
// The stored totals are always those a recompute from every qualifying
// segment gives. Where the desktop program has added the change tracking
// (`ensure_rollup_tracking`), an opening recomputes only the days that changed
// since the last roll-up; on a file without it every day is recomputed.
#pragma once

#include <cstdint>

#include "util/sqlite.h"

namespace activity {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kRollUpAgeMs = 90 * kDayMs;

// Brings every day and kind to the total of its qualifying segments, replacing
// the stored total. A segment counts whole in the UTC day it started; a day
// without qualifying segments keeps what it had.
db::Result<void> roll_up_old_days(db::Connection& conn, std::int64_t now);

// Adds, outside the versioned schema, what lets a roll-up find the changed
// days: the table `rollup_dirty_days` (days whose closed segments or stored
// roll-ups changed), filled by triggers on `segments` and `daily_rollups`, and
// `rollup_progress` (the limit of the last roll-up). Only the desktop program
// calls it; idempotent.
db::Result<void> ensure_rollup_tracking(db::Connection& conn);

}  // namespace activity
