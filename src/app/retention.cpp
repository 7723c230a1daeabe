#include "app/retention.h"

#include <fmt/format.h>

#include <cstdio>
#include <functional>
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

namespace {

// Rows deleted per step. The store lock is released between steps, so the
// capture tick and the windows never wait long, even for the first sweep over
// a year of activity.
constexpr std::int64_t kRowsPerStep = 2000;

using ConnectionFn = std::function<util::Result<std::uint64_t, std::string>(db::Connection&)>;
// Runs one step on the store's connection, under whatever lock the caller
// holds or takes for that step alone.
using WithStore = std::function<util::Result<std::uint64_t, std::string>(const ConnectionFn&)>;

util::Result<std::uint64_t, std::string> delete_changed(db::Connection& conn, std::string_view sql,
                                                        std::int64_t cutoff) {
  if (auto r = conn.execute(sql, cutoff, kRowsPerStep); !r) return std::unexpected(r.error());
  return static_cast<std::uint64_t>(conn.changes());
}

// Breaks and roll-ups in one transaction, then the segments step by step,
// then the energy samples (whose failure is not the sweep's). A failure before
// the segments leaves everything as it was; one between segment steps keeps
// what went (the next sweep goes on from there).
util::Result<std::uint64_t, std::string> purge(const WithStore& with_store, std::uint32_t days,
                                               std::int64_t (*now)()) {
  if (days == 0) return 0;
  const std::int64_t cutoff = retention_cutoff(now(), days);
  auto small_tables = with_store([&](db::Connection& conn) -> util::Result<std::uint64_t, std::string> {
    auto tx = db::Transaction::begin(conn);
    if (!tx) return std::unexpected(tx.error());
    if (auto r = conn.execute("DELETE FROM breaks WHERE created_at < ?1", cutoff); !r)
      return std::unexpected(r.error());
    if (auto r = conn.execute("DELETE FROM daily_rollups WHERE day_epoch < ?1", cutoff / kDayMs); !r)
      return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return 0;
  });
  if (!small_tables) return small_tables;

  std::uint64_t segments = 0;
  for (;;) {
    auto step = with_store([&](db::Connection& conn) {
      return delete_changed(conn, R"sql(
        DELETE FROM segments WHERE rowid IN (
          SELECT rowid FROM segments WHERE ended_at IS NOT NULL AND ended_at < ?1 LIMIT ?2))sql",
                            cutoff);
    });
    if (!step) return step;
    segments += *step;
    if (*step < static_cast<std::uint64_t>(kRowsPerStep)) break;
  }

  // Energy samples go last, with their daily roll-up; their failure is not
  // the sweep's.
  (void)with_store([&](db::Connection& conn) -> util::Result<std::uint64_t, std::string> {
    if (auto r = energy::delete_samples_before(conn, retention_cutoff(now(), days)); !r)
      return std::unexpected(r.error());
    return 0;
  });
  return segments;
}

}  // namespace

util::Result<std::uint64_t, std::string> purge_store(activity::ActivityStore& store, std::uint32_t days,
                                                     std::int64_t (*now)()) {
  return purge([&](const ConnectionFn& step) { return step(store.connection); }, days, now);
}

util::Result<std::uint64_t, std::string> purge_expired(App& app) {
  const std::uint32_t days = app.state().settings().retentionDays;
  auto deleted = purge(
      [&](const ConnectionFn& step) -> util::Result<std::uint64_t, std::string> {
        // Whoever waited behind the step before (the capture tick) goes first.
        app.state().store.let_waiters_in();
        auto store = app.state().store.lock(kLockPoisoned);
        if (!store) return std::unexpected(store.error());
        return step((*store)->connection);
      },
      days, wall_now);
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
