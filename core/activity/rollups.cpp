#include "activity/rollups.h"

namespace activity {

db::Result<void> roll_up_old_days(db::Connection& conn, std::int64_t now) {
  const std::int64_t limit = now < kRollUpAgeMs ? 0 : now - kRollUpAgeMs;
  // A segment whose end lies before its start (the clock went back) adds
  // nothing instead of shrinking the day's total.
  constexpr auto sql = R"sql(
    INSERT INTO daily_rollups (day_epoch, kind, total_ms)
    SELECT started_at / ?1, kind, SUM(MAX(ended_at - started_at, 0))
    FROM segments
    WHERE ended_at IS NOT NULL AND ended_at < ?2
    GROUP BY started_at / ?1, kind
    ON CONFLICT(day_epoch, kind) DO UPDATE SET total_ms = excluded.total_ms
  )sql";
  return conn.execute(sql, kDayMs, limit);
}

}  // namespace activity
