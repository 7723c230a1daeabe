// Reports: the entries an EntryFilter selects, rolled up into time buckets and,
// inside each bucket, into groups (project, client, category, app or site,
// review status, or none). Runs on the caller's thread with a connection the
// caller has locked; reads only.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_filter.h"
#include "activity/entry_words.h"
#include "activity/report_table.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace activity {

// One group within one bucket.
struct ReportRow {
  std::optional<std::string> key;  // null for no project/client/category, always for None
  std::uint32_t bucket = 0;
  std::int64_t total_ms = 0;
  std::uint32_t entries = 0;
  std::int64_t approved_ms = 0;
  std::uint32_t pending = 0;  // entries whose status is exactly 'pending'
  std::int64_t billable_ms = 0;
  bool operator==(const ReportRow&) const = default;
};

inline constexpr std::size_t kMaxReportBoundaries = 401;

// n ascending boundaries make n - 1 buckets [b[i], b[i+1]); an entry counts
// wholly in the bucket it starts in. Rows come by bucket; empty ones are left out.
// With a `table` of the connection's current data, a report that reads only
// the entries' own columns (and their projects' clients) is summed from it,
// with the same rows.
db::Result<std::vector<ReportRow>> run_report(db::Connection& conn, const EntryFilter& filter,
                                              std::span<const std::uint64_t> boundaries, ReportGroup group,
                                              const ReportTable* table = nullptr);

}  // namespace activity
