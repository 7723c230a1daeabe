// Daily roll-ups: per UTC day and segment kind, the total time of segments
// that ended more than 90 days ago, kept so that history survives the
// retention purge of the segments themselves. Run on the store connection
// with the store lock held (at store opening).
#pragma once

#include <cstdint>

#include "util/sqlite.h"

namespace activity {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::int64_t kRollUpAgeMs = 90 * kDayMs;

// Recomputes the total of every day and kind from the qualifying segments and
// replaces the stored total. A segment counts whole in the UTC day it started.
db::Result<void> roll_up_old_days(db::Connection& conn, std::int64_t now);

}  // namespace activity
