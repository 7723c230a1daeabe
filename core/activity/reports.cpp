#include "activity/reports.h"

#include <fmt/format.h>

#include "activity/column_read.h"
#include "util/try.h"

namespace activity {

namespace {

const char* group_key(ReportGroup group) {
  switch (group) {
    case ReportGroup::Project:
      return "te.project_id";
    case ReportGroup::Client:
      return "p.client_id";
    case ReportGroup::Category:
      return "te.category_id";
    case ReportGroup::App:
      return "COALESCE(NULLIF(s.domain, ''), s.app)";
    case ReportGroup::Status:
      return "CASE WHEN te.status = 'approved' THEN 'approved' ELSE 'pending' END";
    case ReportGroup::None:
      return "NULL";
  }
  return "NULL";
}

// The buckets as rows (i, lo, hi); the last boundary has no successor, so its
// hi is NULL and nothing joins it.
constexpr std::string_view kBuckets = R"sql(
  WITH b AS (
    SELECT CAST(key AS INTEGER) AS i, CAST(value AS INTEGER) AS lo,
           CAST(LEAD(value) OVER (ORDER BY key) AS INTEGER) AS hi
    FROM json_each(?)
  )
)sql";

// Whole entries, each in the bucket it starts in. The buckets drive the loop
// and their bounds come first, so that each bucket is one range of the
// started_at index rather than a pass over the whole filtered range.
constexpr std::string_view kByEntry = R"sql(
  SELECT {key} AS k, b.i,
         SUM(te.ended_at - te.started_at),
         COUNT(*),
         SUM(CASE WHEN te.status = 'approved' THEN te.ended_at - te.started_at ELSE 0 END),
         SUM(CASE WHEN te.status = 'pending' THEN 1 ELSE 0 END),
         SUM(CASE WHEN te.billable = 1 THEN te.ended_at - te.started_at ELSE 0 END)
  FROM b
  CROSS JOIN time_entries te
  {projects}
  WHERE te.started_at >= b.lo AND te.started_at < b.hi AND {filter}
  GROUP BY k, b.i
  ORDER BY b.i;
)sql";

// Per segment: each non-break segment's overlap with its entry.
constexpr std::string_view kBySegment = R"sql(
  SELECT {key} AS k, b.i,
         SUM({d}),
         COUNT(DISTINCT te.id),
         SUM(CASE WHEN te.status = 'approved' THEN {d} ELSE 0 END),
         COUNT(DISTINCT CASE WHEN te.status = 'pending' THEN te.id END),
         SUM(CASE WHEN te.billable = 1 THEN {d} ELSE 0 END)
  FROM b
  CROSS JOIN time_entries te
  JOIN segments s ON s.entry_id = te.id
  {projects}
  WHERE te.started_at >= b.lo AND te.started_at < b.hi AND s.kind != 'break' AND {filter}
  GROUP BY k, b.i
  ORDER BY b.i;
)sql";

constexpr std::string_view kSegmentOverlap =
    "MAX(0, MIN(COALESCE(s.ended_at, te.ended_at), te.ended_at) - MAX(s.started_at, te.started_at))";

std::int64_t non_negative(std::int64_t v) { return v < 0 ? 0 : v; }

}  // namespace

std::expected<ReportGroup, std::string> parse_report_group(std::string_view word) {
  if (word == "project") return ReportGroup::Project;
  if (word == "client") return ReportGroup::Client;
  if (word == "category") return ReportGroup::Category;
  if (word == "app") return ReportGroup::App;
  if (word == "status") return ReportGroup::Status;
  if (word == "none") return ReportGroup::None;
  return std::unexpected(fmt::format("unknown grouping {}", word));
}

db::Result<std::vector<ReportRow>> run_report(db::Connection& conn, const EntryFilter& filter,
                                              std::span<const std::uint64_t> boundaries, ReportGroup group) {
  if (boundaries.size() < 2 || boundaries.size() > kMaxReportBoundaries)
    return std::unexpected(
        fmt::format("expected 2 to {} bucket boundaries, got {}", kMaxReportBoundaries, boundaries.size()));
  for (size_t i = 1; i < boundaries.size(); ++i)
    if (boundaries[i] <= boundaries[i - 1]) return std::unexpected("bucket boundaries must ascend");

  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  const std::string bounds = fmt::format("[{}]", fmt::join(boundaries, ","));
  // The project row is read only for its client (the key or the filter);
  // left out, a year's report reads no row but the entries'.
  const bool needs_project =
      group == ReportGroup::Client || where.where_clause.find("p.client_id") != std::string::npos;
  const char* projects = needs_project ? "LEFT JOIN projects p ON p.id = te.project_id" : "";
  const std::string body =
      group == ReportGroup::App
          ? fmt::format(fmt::runtime(kBySegment), fmt::arg("key", group_key(group)),
                        fmt::arg("d", kSegmentOverlap), fmt::arg("projects", projects),
                        fmt::arg("filter", where.where_clause))
          : fmt::format(fmt::runtime(kByEntry), fmt::arg("key", group_key(group)),
                        fmt::arg("projects", projects), fmt::arg("filter", where.where_clause));

  auto st = TRY(conn.prepare(std::string(kBuckets) + body));
  TRY(st.bind(1, bounds));
  TRY(bind_params(st, where.params, 2));
  std::vector<ReportRow> rows;
  while (TRY(st.step())) {
    ReportRow r;
    r.key = TRY(column::optional_text(st, 0));
    r.bucket = static_cast<std::uint32_t>(TRY(column::integer(st, 1)));
    r.total_ms = non_negative(TRY(column::integer(st, 2)));
    r.entries = static_cast<std::uint32_t>(TRY(column::integer(st, 3)));
    r.approved_ms = non_negative(TRY(column::integer(st, 4)));
    r.pending = static_cast<std::uint32_t>(TRY(column::integer(st, 5)));
    r.billable_ms = non_negative(TRY(column::integer(st, 6)));
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace activity
