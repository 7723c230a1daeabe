#include "activity/summaries.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

namespace {

// Totals saturate instead of wrapping, so a damaged row can never turn a
// day's time into an absurd figure.
std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::uint64_t>::max();
  return sum;
}

std::uint64_t non_negative(std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0; }

// Closed time of one kind: `ms` of it, `unreviewed` of its segments not yet
// reviewed (counted for activity only).
void add_closed(SegmentTotals& totals, const std::string& kind, std::uint64_t ms, std::uint64_t unreviewed) {
  if (kind == kKindActivity) {
    totals.tracked_ms = add(totals.tracked_ms, ms);
    totals.unreviewed = add(totals.unreviewed, unreviewed);
  } else if (kind == kKindFocus) {
    totals.tracked_ms = add(totals.tracked_ms, ms);
    totals.focus_ms = add(totals.focus_ms, ms);
  } else if (kind == kKindBreak) {
    totals.break_ms = add(totals.break_ms, ms);
  }
}

void add_open_segment(SegmentTotals& totals, const OpenSegment& open, std::int64_t since, std::int64_t now) {
  std::uint64_t share = non_negative(now - std::max(open.started_at, since));
  if (open.kind == kKindFocus) {
    totals.tracked_ms = add(totals.tracked_ms, share);
    totals.focus_ms = add(totals.focus_ms, share);
  } else if (open.kind == kKindBreak) {
    totals.break_ms = add(totals.break_ms, share);
  } else if (open.kind == kKindActivity) {
    totals.tracked_ms = add(totals.tracked_ms, share);
    if (!open.reviewed) totals.unreviewed = add(totals.unreviewed, 1);
  }
}

db::Result<SegmentTotals> range_totals(db::Connection& conn, const CaptureStatus& status, std::int64_t since,
                                       std::int64_t now) {
  SegmentTotals totals = TRY(sum_closed_segments(conn, since, now));
  if (status.current) add_open_segment(totals, *status.current, since, now);
  return totals;
}

template <class Summary>
void fill(Summary& out, const SegmentTotals& totals, const CaptureStatus& status) {
  out.current = status.current ? std::optional<Segment>(status.current->to_segment()) : std::nullopt;
  out.tracked_ms = totals.tracked_ms;
  out.focus_ms = totals.focus_ms;
  out.break_ms = totals.break_ms;
  out.unreviewed = totals.unreviewed;
  out.idle_ms = status.idle_ms;
  out.idle_threshold_ms = status.idle_threshold_ms;
  out.capture_enabled = status.capture_enabled;
  out.in_tracking_hours = status.in_tracking_hours;
  out.tracking_active = status.tracking_active;
  out.capture_source = status.capture_source;
  out.capture_problem = status.capture_problem;
}

db::Result<App> read_app_row(const db::Statement& st) {
  App a;
  a.id = TRY(column::text(st, 0));
  a.kind = TRY(column::text(st, 1));
  a.identifier = TRY(column::text(st, 2));
  a.display_name = TRY(column::text(st, 3));
  a.default_category_id = TRY(column::optional_text(st, 4));
  a.default_project_id = TRY(column::optional_text(st, 5));
  a.excluded = TRY(column::flag(st, 6));
  a.first_seen = TRY(column::integer(st, 7));
  a.last_seen = TRY(column::integer(st, 8));
  a.created_at = TRY(column::integer(st, 9));
  a.updated_at = TRY(column::integer(st, 10));
  a.deleted_at = TRY(column::optional_integer(st, 11));
  return a;
}

}  // namespace

// A row whose end lies before its start (written while the clock went back)
// counts as nothing rather than subtracting time. The unary plus keeps the
// planner on the end-time index, which narrows a day's range to that day's
// rows; the start-time bound alone would cover the whole history.
const char* const kSumClosedSegmentsSql = R"sql(
    SELECT kind,
           COALESCE(SUM(MAX(ended_at - MAX(started_at, ?1), 0)), 0),
           COALESCE(SUM(CASE WHEN reviewed = 0 THEN 1 ELSE 0 END), 0)
    FROM segments
    WHERE ended_at IS NOT NULL AND ended_at >= ?1 AND +started_at < ?2
    GROUP BY kind
  )sql";

db::Result<SegmentTotals> sum_closed_segments(db::Connection& conn, std::int64_t since, std::int64_t now) {
  auto st = TRY(conn.query(kSumClosedSegmentsSql, since, now));
  SegmentTotals totals;
  while (TRY(st.step())) {
    std::string kind = TRY(column::text(st, 0));
    std::uint64_t sum = non_negative(TRY(column::integer(st, 1)));
    std::uint64_t unreviewed = non_negative(TRY(column::integer(st, 2)));
    add_closed(totals, kind, sum, unreviewed);
  }
  return totals;
}

db::Result<ActivityTick> load_activity_tick(db::Connection& conn, const CaptureStatus& status,
                                            std::int64_t since, std::int64_t now) {
  SegmentTotals totals = TRY(range_totals(conn, status, since, now));
  ActivityTick tick;
  fill(tick, totals, status);
  return tick;
}

// Rows still open are always listed, even one left open by a failed close.
// The unary plus keeps SQLite on the end-time index, which collects the
// range's few rows instead of walking the start-time index from the first day;
// the open rows come from a second walk of that index, appended without the
// duplicate check that an OR of the two ranges would make for every row.
// The rows are put in start order afterwards, in memory: SQLite's sorter would
// copy every row with all its texts once more, for an order the end-time index
// already nearly gives.
const char* const kRangeSegmentsSql = R"sql(
    SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, entry_id
    FROM segments WHERE ended_at >= ?1 AND +started_at < ?2
    UNION ALL
    SELECT id, app, title, kind, label, started_at, ended_at, reviewed, app_id, bundle_id, url, domain, entry_id
    FROM segments WHERE ended_at IS NULL
  )sql";

namespace {

// How many rows the range query will list, from the end-time index alone: the
// rows that end inside the range and the open ones. Rows that end after `now`
// are left out, so the figure is a hint to size the list, not a bound.
constexpr auto kRangeSegmentsCountSql = R"sql(
    SELECT (SELECT COUNT(*) FROM segments WHERE ended_at >= ?1 AND ended_at < ?2)
         + (SELECT COUNT(*) FROM segments WHERE ended_at IS NULL)
  )sql";

// Oldest first; rows that start together keep the order of their ids.
void order_by_start(std::vector<Segment>& segments) {
  auto before = [&](std::size_t a, std::size_t b) {
    return std::pair(segments[a].started_at, segments[a].id) <
           std::pair(segments[b].started_at, segments[b].id);
  };
  std::vector<std::size_t> order(segments.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (std::ranges::is_sorted(order, before)) return;
  std::ranges::sort(order, before);
  std::vector<Segment> sorted;
  sorted.reserve(segments.size());
  for (std::size_t i : order) sorted.push_back(std::move(segments[i]));
  segments = std::move(sorted);
}

}  // namespace

db::Result<ActivitySnapshot> load_activity_snapshot(db::Connection& conn, const CaptureStatus& status,
                                                    std::int64_t since, std::int64_t now) {
  return load_activity_snapshot(conn, status, since, now, now);
}

db::Result<ActivitySnapshot> load_activity_snapshot(db::Connection& conn, const CaptureStatus& status,
                                                    std::int64_t since, std::int64_t end, std::int64_t now) {
  // A range that ends before now reads only its own rows, so that a past
  // day costs what today costs; rows still open belong to it only when they
  // began inside it.
  end = std::min(end, now);
  const bool to_now = end == now;
  ActivitySnapshot snapshot;
  // Sized once: a list grown row by row moves every segment read so far at
  // each doubling, into memory that is new to the process each time.
  const std::int64_t expected = TRY(conn.query_value<std::int64_t>(kRangeSegmentsCountSql, since, end));
  snapshot.segments.reserve(static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)) + 1);
  auto st = TRY(conn.query(kRangeSegmentsSql, since, end));
  // The listed rows include every closed row that the tick's grouped query
  // would sum, so the totals come from them instead of a second query.
  SegmentTotals totals;
  while (TRY(st.step())) {
    Segment& segment = snapshot.segments.emplace_back();
    TRY(read_segment_row(st, segment));
    if (!to_now && !segment.ended_at && segment.started_at >= end) {
      snapshot.segments.pop_back();
      continue;
    }
    if (segment.ended_at && *segment.ended_at >= since && segment.started_at < end) {
      const std::int64_t counted = *segment.ended_at - std::max(segment.started_at, since);
      add_closed(totals, segment.kind, non_negative(counted), segment.reviewed ? 0 : 1);
    }
  }
  order_by_start(snapshot.segments);
  const bool current_inside = status.current && (to_now || status.current->started_at < end);
  if (current_inside) add_open_segment(totals, *status.current, since, end);
  if (current_inside) {
    std::int64_t open_id = status.current->id;
    bool listed = std::ranges::any_of(snapshot.segments, [&](const Segment& s) { return s.id == open_id; });
    if (!listed) snapshot.segments.push_back(status.current->to_segment());
  }
  fill(snapshot, totals, status);
  return snapshot;
}

db::Result<std::vector<App>> list_apps(db::Connection& conn) {
  constexpr auto sql = R"sql(
    SELECT id, kind, identifier, display_name, default_category_id, default_project_id, excluded,
           first_seen, last_seen, created_at, updated_at, deleted_at
    FROM apps WHERE deleted_at IS NULL ORDER BY last_seen DESC
  )sql";
  auto st = TRY(conn.query(sql));
  std::vector<App> apps;
  while (TRY(st.step())) apps.push_back(TRY(read_app_row(st)));
  return apps;
}

}  // namespace activity
