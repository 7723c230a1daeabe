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
  store.tracking_hours_ = settings::TrackingHours{};
  // Only the exact text "false" switches capture off; anything else, even
  // "False" or "0", leaves it on.
  store.capture_enabled_ = store.read_setting(kCaptureEnabledKey) != std::optional<std::string>("false");
  // No lower bound here: the setter applies one, and a stored value is
  // taken as it was written.
  auto threshold = store.read_setting(kIdleThresholdKey);
  store.idle_threshold_ms_ = threshold ? parse_stored_unsigned(*threshold).value_or(kDefaultIdleThresholdMs)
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
  const bool in_hours = tracking_hours_.contains(now);
  return CaptureStatus{
      .summary_since = summary_since_,
      .current = current_ ? std::optional<OpenSegment>(current_->clone()) : std::nullopt,
      .idle_threshold_ms = idle_threshold_ms_,
      .idle_ms = last_idle_ms_,
      .capture_enabled = capture_enabled_,
      .in_tracking_hours = in_hours,
      .tracking_active = capture_enabled_ && (in_hours || tracking_forced_ || has_activity_segment()),
      .capture_source = capture_source_,
      .capture_problem = capture_problem_,
  };
}

ActivityStore::CaptureCopy ActivityStore::copy_capture() const {
  return CaptureCopy{current_, pending_sample_, pending_since_, pending_since_ms_};
}

void ActivityStore::restore_capture(const CaptureCopy& copy) {
  current_ = copy.current;
  pending_sample_ = copy.pending_sample;
  pending_since_ = copy.pending_since;
  pending_since_ms_ = copy.pending_since_ms;
}

void ActivityStore::forget_open_segment() {
  current_.reset();
  pending_sample_.reset();
}

db::Result<bool> ActivityStore::close_and_end_override(std::int64_t at) {
  pending_sample_.reset();
  tracking_forced_ = false;
  return close_open_segment(at);
}

db::Result<bool> ActivityStore::begin_session(std::string_view app, std::string_view title,
                                              std::string_view kind, const std::optional<std::string>& label,
                                              std::int64_t now) {
  pending_sample_.reset();
  tracking_forced_ = true;
  TRY(close_open_segment(now));
  return open_segment(app, title, kind, label, now, std::nullopt, std::nullopt, std::nullopt);
}

db::Result<bool> ActivityStore::record_screen_unavailable(std::int64_t now) {
  pending_sample_.reset();
  bool closed = false;
  if (has_activity_segment()) {
    tracking_forced_ = false;
    closed = TRY(close_open_segment(now));
  }
  // A locked screen counts as idle for the whole threshold.
  const bool recorded = TRY(record_sample(std::nullopt, idle_threshold_ms_, now));
  return closed || recorded;
}

db::Result<bool> ActivityStore::stop_excluded(std::int64_t now) {
  if (pending_sample_ && is_excluded(*pending_sample_)) pending_sample_.reset();
  if (!current_) return false;
  const CaptureSample open{.app = current_->app,
                           .title = current_->title,
                           .bundle_id = current_->bundle_id,
                           .url = current_->url,
                           .domain = current_->domain,
                           .present = false};
  if (!is_excluded(open)) return false;
  pending_sample_.reset();
  return close_open_segment(now);
}

db::Result<void> ActivityStore::mark_segment_reviewed(std::int64_t id) {
  TRY(connection.execute(R"sql(UPDATE segments SET reviewed = 1 WHERE id = ?1)sql", id));
  if (current_ && current_->id == id) current_->reviewed = true;
  return {};
}

db::Result<void> ActivityStore::set_capture_enabled(bool enabled, std::int64_t now) {
  pending_sample_.reset();
  const bool in_hours = tracking_hours_.contains(now);
  if (enabled) {
    capture_enabled_ = true;
    TRY(write_setting(kCaptureEnabledKey, "true"));
    // Switched on by hand outside the hours: track regardless of them.
    if (!in_hours) tracking_forced_ = true;
    return {};
  }
  if (tracking_forced_ && !in_hours) {
    // Only the override ends; the regular schedule resumes at the next
    // start of the tracking hours.
    tracking_forced_ = false;
  } else {
    capture_enabled_ = false;
    tracking_forced_ = false;
    TRY(write_setting(kCaptureEnabledKey, "false"));
  }
  TRY(close_open_segment(now));
  return {};
}

db::Result<void> ActivityStore::set_idle_threshold(std::uint64_t threshold_ms) {
  const std::uint64_t value = std::max(threshold_ms, kMinIdleThresholdMs);
  idle_threshold_ms_ = value;
  return write_setting(kIdleThresholdKey, std::to_string(value));
}

}  // namespace activity
