#include "app/retention.h"

#include <fmt/format.h>

#include <cstdio>
#include <limits>

#include "activity/clock.h"
#include "ai/energy_summary.h"
#include "app/app.h"
#include "app/notifiers.h"

namespace lib {

namespace {

std::int64_t wall_now() { return std::max<std::int64_t>(0, activity::now_ms()); }

}  // namespace

std::int64_t retention_cutoff(std::int64_t now, std::uint32_t days) {
  const std::int64_t span = static_cast<std::int64_t>(days) * kDayMs;
  return span > now ? 0 : now - span;
}

std::expected<std::uint64_t, std::string> purge_store(activity::ActivityStore& store, std::uint32_t days,
                                                      std::int64_t (*now)()) {
  if (days == 0) return 0;
  db::Connection& conn = store.connection;
  const std::int64_t cutoff = retention_cutoff(now(), days);
  std::uint64_t segments = 0;
  {
    auto tx = db::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto r = conn.execute("DELETE FROM segments WHERE ended_at IS NOT NULL AND ended_at < ?1", cutoff);
        !r)
      return std::unexpected(r.error());
    segments = static_cast<std::uint64_t>(conn.changes());
    if (auto r = conn.execute("DELETE FROM breaks WHERE created_at < ?1", cutoff); !r)
      return std::unexpected(r.error());
    if (auto r = conn.execute("DELETE FROM daily_rollups WHERE day_epoch < ?1", cutoff / kDayMs); !r)
      return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
  }
  // Energy samples go outside the transaction; their failure is not the
  // sweep's.
  (void)energy::delete_samples_before(conn, retention_cutoff(now(), days));
  return segments;
}

std::expected<std::uint64_t, std::string> purge_expired(App& app) {
  const std::uint32_t days = app.state().settings().retentionDays;
  auto deleted = [&]() -> std::expected<std::uint64_t, std::string> {
    auto store = app.state().store.lock(kLockPoisoned);
    if (!store) return std::unexpected(store.error());
    return purge_store(**store, days, wall_now);
  }();
  if (deleted && *deleted > 0) notify_activity_changed(app);
  return deleted;
}

void RetentionSchedule::request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_all();
}

void RetentionSchedule::run(App& app, std::stop_token stop) {
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, stop, interval_, [this] { return requested_; });
      if (stop.stop_requested()) return;
      requested_ = false;
    }
    if (auto r = purge_expired(app); !r)
      std::fputs(fmt::format("retention sweep failed: {}\n", r.error()).c_str(), stderr);
  }
}

}  // namespace lib
