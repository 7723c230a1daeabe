#include "activity/activity_store.h"

#include "activity/clock.h"
#include "activity/kv_settings.h"
#include "activity/migrations.h"
#include "activity/rollups.h"
#include "activity/stored_number.h"
#include "util/try.h"

namespace activity {

namespace {

constexpr const char* kCaptureEnabledKey = "capture_enabled";
constexpr const char* kIdleThresholdKey = "idle_threshold_ms";

}  // namespace

db::Result<ActivityStore> ActivityStore::from_connection(db::Connection connection) {
  // Bulk changes (a category's 50,000 entries losing their link, and its
  // undo) touch more pages than the default 2 MB cache holds; spilling them
  // mid-transaction wrote the same pages to the log several times. The cache
  // grows only as pages are used.
  TRY(connection.exec(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536; PRAGMA optimize;"));
  TRY(migrate(connection));

  ActivityStore store;
  store.connection = std::move(connection);
  store.tracking_hours = settings::TrackingHours{};
  // Only the exact text "false" switches capture off; anything else, even
  // "False" or "0", leaves it on.
  store.capture_enabled = store.read_setting(kCaptureEnabledKey) != std::optional<std::string>("false");
  // No lower bound here: the setter applies one, and a stored value is
  // taken as it was written.
  auto threshold = store.read_setting(kIdleThresholdKey);
  store.idle_threshold_ms = threshold ? parse_stored_unsigned(*threshold).value_or(kDefaultIdleThresholdMs)
                                      : kDefaultIdleThresholdMs;

  // A crash left these open; their true end is unknown, so they end where
  // they began rather than stretching over the time the program was down.
  TRY(store.connection.execute(R"sql(UPDATE segments SET ended_at = started_at WHERE ended_at IS NULL)sql"));
  TRY(roll_up_old_days(store.connection, activity::now_ms()));
  return store;
}

std::optional<std::string> ActivityStore::read_setting(std::string_view key) {
  return activity::read_setting(connection, key);
}

db::Result<void> ActivityStore::write_setting(std::string_view key, std::string_view value) {
  return activity::write_setting(connection, key, value);
}

CaptureStatus ActivityStore::capture_status(std::int64_t now) const {
  const bool in_hours = tracking_hours.contains(now);
  return CaptureStatus{
      .summary_since = summary_since,
      .current = current ? std::optional<OpenSegment>(current->clone()) : std::nullopt,
      .idle_threshold_ms = idle_threshold_ms,
      .idle_ms = last_idle_ms,
      .capture_enabled = capture_enabled,
      .in_tracking_hours = in_hours,
      .tracking_active = capture_enabled && (in_hours || tracking_forced || has_activity_segment()),
  };
}

ActivityStore::CaptureCopy ActivityStore::copy_capture() const {
  return CaptureCopy{current, pending_sample, pending_since, pending_since_ms};
}

void ActivityStore::restore_capture(const CaptureCopy& copy) {
  current = copy.current;
  pending_sample = copy.pending_sample;
  pending_since = copy.pending_since;
  pending_since_ms = copy.pending_since_ms;
}

void ActivityStore::forget_open_segment() {
  current.reset();
  pending_sample.reset();
}

db::Result<bool> ActivityStore::close_for_suspend(std::int64_t at) {
  pending_sample.reset();
  tracking_forced = false;
  return close_open_segment(at);
}

db::Result<void> ActivityStore::mark_segment_reviewed(std::int64_t id) {
  TRY(connection.execute(R"sql(UPDATE segments SET reviewed = 1 WHERE id = ?1)sql", id));
  if (current && current->id == id) current->reviewed = true;
  return {};
}

db::Result<void> ActivityStore::set_capture_enabled(bool enabled, std::int64_t now) {
  pending_sample.reset();
  const bool in_hours = tracking_hours.contains(now);
  if (enabled) {
    capture_enabled = true;
    TRY(write_setting(kCaptureEnabledKey, "true"));
    // Switched on by hand outside the hours: track regardless of them.
    if (!in_hours) tracking_forced = true;
    return {};
  }
  if (tracking_forced && !in_hours) {
    // Only the override ends; the regular schedule resumes at the next
    // start of the tracking hours.
    tracking_forced = false;
  } else {
    capture_enabled = false;
    tracking_forced = false;
    TRY(write_setting(kCaptureEnabledKey, "false"));
  }
  TRY(close_open_segment(now));
  return {};
}

db::Result<void> ActivityStore::set_idle_threshold(std::uint64_t threshold_ms) {
  const std::uint64_t value = std::max(threshold_ms, kMinIdleThresholdMs);
  idle_threshold_ms = value;
  return write_setting(kIdleThresholdKey, std::to_string(value));
}

}  // namespace activity
