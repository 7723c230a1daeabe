// The retention purge: raw activity older than `retentionDays` (segments,
// break records, daily roll-ups and energy samples) is deleted; time entries
// and everything built from them stay. It runs on the retention worker, at
// start-up, every hour and whenever the setting changes, never on the main
// thread. purge_* may be called from any thread holding none of AppState's
// locks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <mutex>
#include <stop_token>
#include <string>

#include "activity/activity_store.h"
#include "util/result.h"

namespace lib {

class App;

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr std::chrono::seconds kRetentionInterval{3600};

// now − days × one day, or 0 when that would lie before the epoch.
std::int64_t retention_cutoff(std::int64_t now, std::uint32_t days);

// The purge on a locked store: nothing for 0 days; else the breaks created
// before the cutoff and the roll-ups of days before its day go in one
// transaction, then the segments that ended before the cutoff, a few thousand
// rows per step, then the energy samples before a cutoff taken afterwards (a
// failure there is dropped). Answers the number of segments deleted, or the
// database's text (nothing was deleted when breaks or roll-ups failed).
util::Result<std::uint64_t, std::string> purge_store(activity::ActivityStore& store, std::uint32_t days,
                                                     std::int64_t (*now)());

// The purge with the saved retention of AppState::settings, taking the store
// lock for each step alone ("poisoned lock: another task failed inside" when
// it is poisoned); "activity-changed" follows when segments went.
util::Result<std::uint64_t, std::string> purge_expired(App& app);

// The retention worker's schedule: a sweep at once, then every `interval`,
// and at once whenever one is requested. Thread-safe.
class RetentionSchedule {
 public:
  explicit RetentionSchedule(std::chrono::milliseconds interval = kRetentionInterval) : interval_(interval) {}

  // Asks for a sweep now; never waits.
  void request();
  // The worker's body: sweeps until `stop` is requested, printing "retention
  // sweep failed: {}" for a failed one.
  void run(App& app, std::stop_token stop);

 private:
  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool requested_ = true;  // the first sweep comes at start-up
};

}  // namespace lib
