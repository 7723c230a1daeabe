// What the panels and the main window show about a range of activity: time per
// kind, unreviewed segments, the open segment and the capture flags, and the
// list of seen applications and sites. The loaders read on the reading
// connection (AppState's reader lock held by the caller) with a CaptureStatus
// taken earlier under the store lock, so a summary never holds the store lock
// while it queries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "activity/capture.h"
#include "activity/segment.h"
#include "util/sqlite.h"

namespace activity {

// Durations in milliseconds over the range [since, now).
struct ActivityTick {
  std::optional<Segment> current;
  std::uint64_t tracked_ms = 0;  // "activity" and "focus"
  std::uint64_t focus_ms = 0;
  std::uint64_t break_ms = 0;    // break sessions and idle breaks
  std::uint64_t unreviewed = 0;  // "activity" segments not yet reviewed
  std::uint64_t idle_ms = 0;
  std::uint64_t idle_threshold_ms = 0;
  bool capture_enabled = false;
  bool in_tracking_hours = false;
  bool tracking_active = false;
  std::string capture_source;   // as in CaptureStatus
  std::string capture_problem;  // as in CaptureStatus

  bool operator==(const ActivityTick&) const = default;
};

struct ActivitySnapshot {
  std::optional<Segment> current;
  std::vector<Segment> segments;  // oldest first; open rows always included
  std::uint64_t tracked_ms = 0;
  std::uint64_t focus_ms = 0;
  std::uint64_t break_ms = 0;
  std::uint64_t unreviewed = 0;
  std::uint64_t idle_ms = 0;
  std::uint64_t idle_threshold_ms = 0;
  bool capture_enabled = false;
  bool in_tracking_hours = false;
  bool tracking_active = false;
  std::string capture_source;   // as in CaptureStatus
  std::string capture_problem;  // as in CaptureStatus
};

// A row of `apps`: an application or web site that has had an activity segment.
struct App {
  std::string id;
  std::string kind;        // "app" or "site"
  std::string identifier;  // a site's domain; an application's bundle id, else its name
  std::string display_name;
  std::optional<std::string> default_category_id;
  std::optional<std::string> default_project_id;
  bool excluded = false;
  std::int64_t first_seen = 0;
  std::int64_t last_seen = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;

  bool operator==(const App&) const = default;
};

// Totals of the closed segments that reach into [since, now). A segment begun
// before `since` counts from `since`; its end is not cut at `now`.
struct SegmentTotals {
  std::uint64_t tracked_ms = 0;
  std::uint64_t focus_ms = 0;
  std::uint64_t break_ms = 0;
  std::uint64_t unreviewed = 0;

  bool operator==(const SegmentTotals&) const = default;
};

db::Result<SegmentTotals> sum_closed_segments(db::Connection& conn, std::int64_t since, std::int64_t now);

// The closed totals plus the store's open segment up to `now`. Rows left open
// in the database by a failed close count nothing.
db::Result<ActivityTick> load_activity_tick(db::Connection& conn, const CaptureStatus& status,
                                            std::int64_t since, std::int64_t now);

// The tick's figures plus every segment of the range, and every row still open.
db::Result<ActivitySnapshot> load_activity_snapshot(db::Connection& conn, const CaptureStatus& status,
                                                    std::int64_t since, std::int64_t now);
// The same over [since, end) as of `now`; an end at or after now is now. A
// range that ends before now lists only the open rows (and counts only the
// open segment) that began before its end; the capture flags and `current`
// are those of now all the same.
db::Result<ActivitySnapshot> load_activity_snapshot(db::Connection& conn, const CaptureStatus& status,
                                                    std::int64_t since, std::int64_t end, std::int64_t now);

// The two range queries, for checks of how SQLite plans them.
extern const char* const kSumClosedSegmentsSql;
extern const char* const kRangeSegmentsSql;

// Live apps and sites, most recently seen first; on any connection.
db::Result<std::vector<App>> list_apps(db::Connection& conn);

}  // namespace activity
