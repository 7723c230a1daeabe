// ActivityStore: the main read-write connection with the capture state (the
// open segment, the pending sample of an application switch, the idle and
// tracking flags) and the entry history. It lives behind AppState's store
// mutex; every method is called with that lock held, on whichever thread holds
// it (the capture thread once a second, the main thread for commands, socket
// threads for requests). Nothing here locks or waits. Code outside the store
// changes the capture state only through its operations (capture, the
// capture copy of the entry history, forgetting a deleted open segment, the
// setters).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/capture.h"
#include "activity/entry_history.h"
#include "activity/segment.h"
#include "settings/settings.h"
#include "util/sqlite.h"

namespace activity {

inline constexpr std::uint64_t kDefaultIdleThresholdMs = 300'000;
inline constexpr std::uint64_t kMinIdleThresholdMs = 1'000;

struct ActivityStore {
  using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

  std::optional<std::int64_t> presence_since;  // last sample that kept the display awake
  std::optional<std::int64_t> summary_since;   // range start of the per-tick summary
  EntryHistory history;
  settings::TrackingHours tracking_hours;
  std::optional<OpenSegment> current;
  // Another application seen during an activity segment that has not yet been
  // in front long enough to replace it, and when it was first seen.
  std::optional<CaptureSample> pending_sample;
  std::chrono::steady_clock::time_point pending_since{};
  std::int64_t pending_since_ms = 0;
  db::Connection connection;
  std::uint64_t idle_threshold_ms = kDefaultIdleThresholdMs;
  std::uint64_t last_idle_ms = 0;
  bool capture_enabled = true;
  // Capture counts as inside the tracking hours although the clock is outside
  // them (switched on by hand, or a focus or break session running).
  bool tracking_forced = false;
  // The uptime clock that dates the pending sample; tests replace it.
  MonotonicClock monotonic_clock = [] { return std::chrono::steady_clock::now(); };

  // Takes over an open connection to a migrated activity.db: reads the two
  // capture keys, closes segments a crash left open at their own start and
  // refreshes the daily roll-ups. Tracking hours start at their defaults.
  static db::Result<ActivityStore> from_connection(db::Connection connection);

  // The key-value settings table on the store connection. A read never fails:
  // a missing row, an error or a non-text value is absent.
  std::optional<std::string> read_setting(std::string_view key);
  db::Result<void> write_setting(std::string_view key, std::string_view value);

  // One capture tick: decides whether the open segment goes on, is closed or
  // is replaced. True when a segment was opened or closed.
  db::Result<bool> record_sample(std::optional<CaptureSample> sample, std::uint64_t idle_ms,
                                 std::int64_t now);

  // Inserts an open row and makes it the current segment (the caller closes
  // any previous one first). An activity segment also records its app or site.
  db::Result<bool> open_segment(std::string_view app, std::string_view title, std::string_view kind,
                                const std::optional<std::string>& label, std::int64_t started_at,
                                const std::optional<std::string>& bundle_id,
                                const std::optional<std::string>& url,
                                const std::optional<std::string>& domain);
  // Ends the open segment at `at`, or at its start when `at` lies before it.
  // False when none was open. The segment leaves memory even if the update fails.
  db::Result<bool> close_open_segment(std::int64_t at);
  // Whether the sample's site or application is excluded; errors count as no.
  bool is_excluded(const CaptureSample& sample);

  CaptureStatus capture_status(std::int64_t now) const;

  // The capture state that an undoable entry operation may change (the open
  // segment and a pending switch), copied before it runs and put back when it
  // rolls back.
  struct CaptureCopy {
    std::optional<OpenSegment> current;
    std::optional<CaptureSample> pending_sample;
    std::chrono::steady_clock::time_point pending_since{};
    std::int64_t pending_since_ms = 0;
  };
  CaptureCopy copy_capture() const;
  void restore_capture(const CaptureCopy& copy);
  // The open segment's row is gone: forget it and any pending switch, so the
  // next tick opens a new one.
  void forget_open_segment();
  // The machine slept or capture stalled: the open segment ends at `at`, and
  // a pending switch and forced tracking end with it. True when one was open.
  db::Result<bool> close_for_suspend(std::int64_t at);
  // Tracking hours from the settings, in force from the next tick.
  void set_tracking_hours(settings::TrackingHours hours) { tracking_hours = std::move(hours); }
  db::Result<void> mark_segment_reviewed(std::int64_t id);
  db::Result<void> set_capture_enabled(bool enabled, std::int64_t now);
  // Raised to one second when lower; in force at once, then stored.
  db::Result<void> set_idle_threshold(std::uint64_t threshold_ms);

  bool has_activity_segment() const { return current && current->is_activity(); }

 private:
  // The excluded apps and sites, read again only when the database changed:
  // by this connection (its change counter) or by another one (the file's
  // data version). Keeps the once-a-second tick from scanning `apps`.
  struct ExcludedApps {
    bool loaded = false;
    std::int64_t own_changes = 0;
    std::int64_t data_version = 0;
    std::vector<std::pair<std::string, std::string>> identifier_and_name;
  };
  bool refresh_excluded_apps();

  ExcludedApps excluded_apps_;

  db::Result<bool> open_from_sample(const CaptureSample& sample, std::int64_t at);
  db::Result<bool> open_idle_break(std::int64_t at);
  db::Result<bool> settle_switch(CaptureSample sample, std::int64_t now);
};

}  // namespace activity
