// ActivityStore: the main read-write connection with the capture state (the
// open segment, the pending sample of an application switch, the idle and
// tracking flags) and the entry history. It lives behind AppState's store
// mutex; every method is called with that lock held, on whichever thread holds
// it (the capture thread once a second, the main thread for commands, socket
// threads for requests). Nothing here locks or waits. The capture state is
// private: code outside the store reads it through the accessors and changes
// it only through the operations below.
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

struct TimeEntry;
struct BuildBatch;

inline constexpr std::uint64_t kDefaultIdleThresholdMs = 300'000;
inline constexpr std::uint64_t kMinIdleThresholdMs = 1'000;

struct ActivityStore {
  using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

  EntryHistory history;
  db::Connection connection;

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
  // False when none was open. The segment leaves memory even if the update
  // fails (a full disk); its end is then written by the next capture tick
  // that can write, so the row is never left open behind a newer one.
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
  // Ends the open segment at `at` together with a pending switch and forced
  // tracking: a focus or break session ended, the machine slept or capture
  // stalled. True when one was open.
  db::Result<bool> close_and_end_override(std::int64_t at);
  // Starts a focus or break session at `now`: whatever was open ends there,
  // and capture counts as inside the tracking hours until the session ends.
  db::Result<bool> begin_session(std::string_view app, std::string_view title, std::string_view kind,
                                 const std::optional<std::string>& label, std::int64_t now);
  // The screen is locked or asleep: ordinary activity ends at once, a session
  // or an idle break stays open. True when a segment was opened or closed.
  db::Result<bool> record_screen_unavailable(std::int64_t now);
  // An application or site was just excluded: a pending switch to it is
  // dropped and its open segment ends at `now`, not at the next switch. True
  // when a segment was closed.
  db::Result<bool> stop_excluded(std::int64_t now);
  // What the capture loop found out about its desktop and its writes, shown
  // by every status: the source family in use ("X11", …; empty when none can
  // read) and why nothing is recorded (see CaptureStatus::capture_problem).
  void set_capture_health(std::string source, std::string problem) {
    capture_source_ = std::move(source);
    capture_problem_ = std::move(problem);
  }
  // Tracking hours from the settings, in force from the next tick.
  void set_tracking_hours(settings::TrackingHours hours) { tracking_hours_ = std::move(hours); }
  // The range start of the per-tick summary, set by the window that shows it.
  void set_summary_since(std::int64_t since) { summary_since_ = since; }
  // The uptime clock that dates the pending sample; tests replace it.
  void set_monotonic_clock(MonotonicClock clock) { monotonic_clock_ = std::move(clock); }
  db::Result<void> mark_segment_reviewed(std::int64_t id);
  db::Result<void> set_capture_enabled(bool enabled, std::int64_t now);
  // Raised to one second when lower; in force at once, then stored.
  db::Result<void> set_idle_threshold(std::uint64_t threshold_ms);

  const std::optional<OpenSegment>& current() const { return current_; }
  const std::optional<CaptureSample>& pending_sample() const { return pending_sample_; }
  std::optional<std::int64_t> presence_since() const { return presence_since_; }
  std::optional<std::int64_t> summary_since() const { return summary_since_; }
  const settings::TrackingHours& tracking_hours() const { return tracking_hours_; }
  std::uint64_t idle_threshold_ms() const { return idle_threshold_ms_; }
  std::uint64_t last_idle_ms() const { return last_idle_ms_; }
  bool capture_enabled() const { return capture_enabled_; }
  bool tracking_forced() const { return tracking_forced_; }
  bool has_activity_segment() const { return current_ && current_->is_activity(); }

 private:
  // Building entries splits a segment at an entry's end; when that is the
  // open one, the open segment moves on to the remainder.
  friend db::Result<bool> build_entries(ActivityStore& store, std::int64_t since, std::int64_t until,
                                        std::int64_t now);
  friend db::Result<bool> build_entries_batch(ActivityStore& store, const BuildBatch& batch,
                                              std::int64_t now);
  friend db::Result<std::vector<TimeEntry>> rebuild_entries(ActivityStore& store, std::int64_t since,
                                                            std::int64_t until, std::int64_t now);
  friend db::Result<void> split_segment(ActivityStore& store, std::int64_t segment_id,
                                        std::string_view entry_id, std::int64_t at,
                                        const std::optional<std::string>& remainder_entry_id);
  // Tests set up capture states that only many ticks would reach.
  friend struct CaptureStateAccess;

  std::string capture_source_;
  std::string capture_problem_;
  std::optional<std::int64_t> presence_since_;  // last sample that kept the display awake
  std::optional<std::int64_t> summary_since_;   // range start of the per-tick summary
  settings::TrackingHours tracking_hours_;
  std::optional<OpenSegment> current_;
  // Another application seen during an activity segment that has not yet been
  // in front long enough to replace it, and when it was first seen.
  std::optional<CaptureSample> pending_sample_;
  std::chrono::steady_clock::time_point pending_since_{};
  std::int64_t pending_since_ms_ = 0;
  // A close whose write failed: the row and the end it should get.
  std::optional<std::pair<std::int64_t, std::int64_t>> unwritten_close_;
  std::uint64_t idle_threshold_ms_ = kDefaultIdleThresholdMs;
  std::uint64_t last_idle_ms_ = 0;
  bool capture_enabled_ = true;
  // Capture counts as inside the tracking hours although the clock is outside
  // them (switched on by hand, or a focus or break session running).
  bool tracking_forced_ = false;
  MonotonicClock monotonic_clock_ = [] { return std::chrono::steady_clock::now(); };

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
