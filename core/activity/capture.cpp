// The capture write path: the per-tick decision of ActivityStore::record_sample
// and the segment primitives it is built from.
#include "activity/capture.h"

#include <algorithm>

#include "activity/activity_store.h"
#include "util/try.h"
#include "util/uuid.h"

namespace activity {

namespace {

std::int64_t non_negative(std::int64_t v) { return v > 0 ? v : 0; }

// now minus a duration, never below 0 and never wrapping for huge durations.
std::int64_t minus_duration(std::int64_t now, std::uint64_t duration) {
  if (now <= 0 || duration >= static_cast<std::uint64_t>(now)) return 0;
  return now - static_cast<std::int64_t>(duration);
}

}  // namespace

bool same_app(const std::string& app, const std::optional<std::string>& bundle_id,
              const CaptureSample& sample) {
  if (app != sample.app) return false;
  if (bundle_id && sample.bundle_id) return *bundle_id == *sample.bundle_id;
  return true;
}

db::Result<bool> ActivityStore::record_sample(std::optional<CaptureSample> sample, std::uint64_t idle_ms,
                                              std::int64_t now) {
  // A segment whose end could not be written gets it before anything new.
  if (unwritten_close_) {
    constexpr auto sql = R"sql(UPDATE segments SET ended_at = ?1 WHERE id = ?2 AND ended_at IS NULL)sql";
    TRY(connection.execute(sql, unwritten_close_->second, unwritten_close_->first));
    unwritten_close_.reset();
  }
  // Presence: an application that keeps the display awake (a video) counts as
  // input, and after it stops, idleness counts from its last sample.
  if (sample && sample->present) {
    presence_since_ = now;
    if (has_activity_segment()) idle_ms = 0;
  } else if (presence_since_ && has_activity_segment()) {
    idle_ms = std::min(idle_ms, static_cast<std::uint64_t>(non_negative(now - *presence_since_)));
  }
  last_idle_ms_ = idle_ms;

  if (!capture_enabled_) {
    pending_sample_.reset();
    // A break session the user started outlives switching capture off.
    if (current_ && current_->kind == kKindBreak && !current_->is_idle_break()) return false;
    tracking_forced_ = false;
    return close_open_segment(now);
  }

  const bool in_hours = tracking_hours_.contains(now);
  // An activity segment still open when the hours ended goes on until the
  // user goes idle or switches capture off.
  if (!in_hours && !tracking_forced_ && !has_activity_segment()) {
    pending_sample_.reset();
    if (!current_) return false;
    TRY(close_open_segment(now));
    return true;
  }

  if (sample && is_excluded(*sample)) {
    pending_sample_.reset();
    if (!has_activity_segment()) return false;
    TRY(close_open_segment(now));
    return true;
  }

  const bool idle = idle_ms >= idle_threshold_ms_;
  if (!current_) {
    pending_sample_.reset();
    if (idle) return open_idle_break(now);
    if (sample) return open_from_sample(*sample, now);
    return false;
  }

  if (idle) {
    pending_sample_.reset();
    if (!current_->is_activity()) return false;
    // The user left when the idle time began, not now.
    const std::int64_t left_at = std::max(current_->started_at, minus_duration(now, idle_ms));
    TRY(close_open_segment(left_at));
    tracking_forced_ = false;
    if (in_hours) TRY(open_idle_break(left_at));
    return true;
  }

  if (current_->is_idle_break()) {
    pending_sample_.reset();
    TRY(close_open_segment(now));
    if (sample && (in_hours || tracking_forced_)) TRY(open_from_sample(*sample, now));
    return true;
  }
  // Focus and break sessions are never split or closed by activity.
  if (!current_->is_activity()) {
    pending_sample_.reset();
    return false;
  }
  if (!sample) return false;
  if (same_app(current_->app, current_->bundle_id, *sample)) {
    pending_sample_.reset();
    if (sample->title == current_->title && sample->url == current_->url &&
        sample->bundle_id == current_->bundle_id) {
      return false;
    }
    TRY(close_open_segment(now));
    TRY(open_from_sample(*sample, now));
    return true;
  }
  return settle_switch(std::move(*sample), now);
}

// Another application is in front: it replaces the open segment only once it
// has stayed there for the settling time, and the switch is then dated back to
// when it was first seen.
db::Result<bool> ActivityStore::settle_switch(CaptureSample sample, std::int64_t now) {
  const auto mono_now = monotonic_clock_();
  if (!pending_sample_ || !same_app(pending_sample_->app, pending_sample_->bundle_id, sample)) {
    pending_sample_ = std::move(sample);
    pending_since_ = mono_now;
    pending_since_ms_ = now;
    return false;
  }
  // The larger of both clocks, so a wall clock set back cannot delay the switch.
  const auto mono_age =
      std::chrono::duration_cast<std::chrono::milliseconds>(mono_now - pending_since_).count();
  const std::int64_t age = std::max(non_negative(now - pending_since_ms_), non_negative(mono_age));
  if (age < static_cast<std::int64_t>(kSwitchSettleMs)) {
    pending_sample_ = std::move(sample);
    return false;
  }
  // Never before the segment being replaced began, even if the wall clock went
  // back meanwhile; the two segments then meet without overlapping.
  const std::int64_t switch_at = std::max(pending_since_ms_, current_->started_at);
  TRY(close_open_segment(switch_at));
  TRY(open_from_sample(sample, switch_at));
  pending_sample_.reset();
  return true;
}

db::Result<bool> ActivityStore::open_from_sample(const CaptureSample& sample, std::int64_t at) {
  return open_segment(sample.app, sample.title, kKindActivity, std::nullopt, at, sample.bundle_id, sample.url,
                      sample.domain);
}

db::Result<bool> ActivityStore::open_idle_break(std::int64_t at) {
  return open_segment(kIdleApp, kIdleTitle, kKindBreak, std::string(kIdleLabel), at, std::nullopt,
                      std::nullopt, std::nullopt);
}

db::Result<bool> ActivityStore::open_segment(std::string_view app, std::string_view title,
                                             std::string_view kind, const std::optional<std::string>& label,
                                             std::int64_t started_at,
                                             const std::optional<std::string>& bundle_id,
                                             const std::optional<std::string>& url,
                                             const std::optional<std::string>& domain) {
  constexpr auto insert_segment = R"sql(
    INSERT INTO segments (app, title, kind, label, started_at, ended_at, reviewed, bundle_id, url, domain)
    VALUES (?1, ?2, ?3, ?4, ?5, NULL, 0, ?6, ?7, ?8)
  )sql";
  TRY(connection.execute(insert_segment, app, title, kind, label, started_at, bundle_id, url, domain));
  const std::int64_t id = connection.last_insert_rowid();

  if (kind == kKindActivity) {
    constexpr auto upsert_app = R"sql(
      INSERT INTO apps (id, kind, identifier, display_name, excluded, first_seen, last_seen, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5, ?5, ?5)
      ON CONFLICT(identifier) DO UPDATE SET last_seen = ?5, updated_at = ?5
    )sql";
    const std::string identifier = domain ? *domain : bundle_id ? *bundle_id : std::string(app);
    // The app list is a convenience; a failure here must not stop tracking.
    (void)connection.execute(upsert_app, util::uuid_v7(), domain ? "site" : "app", identifier, app,
                             started_at);
  }

  current_ = OpenSegment{
      .id = id,
      .app = std::string(app),
      .title = std::string(title),
      .kind = std::string(kind),
      .label = label,
      .started_at = started_at,
      .reviewed = false,
      .app_id = std::nullopt,
      .bundle_id = bundle_id,
      .url = url,
      .domain = domain,
      .entry_id = std::nullopt,
  };
  return true;
}

db::Result<bool> ActivityStore::close_open_segment(std::int64_t at) {
  std::optional<OpenSegment> open = std::exchange(current_, std::nullopt);
  if (!open) return false;
  constexpr auto sql = R"sql(UPDATE segments SET ended_at = ?1 WHERE id = ?2)sql";
  const std::int64_t end = std::max(at, open->started_at);
  if (auto written = connection.execute(sql, end, open->id); !written) {
    unwritten_close_ = {open->id, end};
    return std::unexpected(written.error());
  }
  return true;
}

// A site is excluded by its domain; an application by its bundle identifier,
// its name as identifier, or its display name. Only live rows count.
bool ActivityStore::is_excluded(const CaptureSample& sample) {
  // Errors read as "not excluded", so a broken `apps` table never stops tracking.
  if (!refresh_excluded_apps()) return false;
  const std::string& first = sample.domain      ? *sample.domain
                             : sample.bundle_id ? *sample.bundle_id
                                                : sample.app;
  const std::string& second = sample.bundle_id ? *sample.bundle_id : first;
  const std::string& third = sample.app;
  for (const auto& [identifier, name] : excluded_apps_.identifier_and_name) {
    if (identifier == first || identifier == second || identifier == third || name == third) return true;
  }
  return false;
}

bool ActivityStore::refresh_excluded_apps() {
  auto version = connection.query_value<std::int64_t>("PRAGMA data_version");
  if (!version) {
    excluded_apps_.loaded = false;
    return false;
  }
  const std::int64_t own_changes = connection.total_changes();
  if (excluded_apps_.loaded && excluded_apps_.own_changes == own_changes &&
      excluded_apps_.data_version == *version) {
    return true;
  }
  excluded_apps_.loaded = false;
  excluded_apps_.identifier_and_name.clear();
  constexpr auto sql = R"sql(
    SELECT identifier, display_name FROM apps WHERE deleted_at IS NULL AND excluded != 0
  )sql";
  auto st = connection.query(sql);
  if (!st) return false;
  for (;;) {
    auto row = st->step();
    if (!row) {
      excluded_apps_.identifier_and_name.clear();
      return false;
    }
    if (!*row) break;
    excluded_apps_.identifier_and_name.emplace_back(st->get<std::string>(0), st->get<std::string>(1));
  }
  excluded_apps_.loaded = true;
  excluded_apps_.own_changes = own_changes;
  excluded_apps_.data_version = *version;
  return true;
}

}  // namespace activity
