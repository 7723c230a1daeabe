#include "activity/reports.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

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

// Whole entries, one row each, read from the covering report index in one
// range scan. Summing them here instead of in SQL spares a temporary B-tree
// over a year of rows for the GROUP BY and another for the ORDER BY.
constexpr std::string_view kEntryRows = R"sql(
  SELECT te.started_at, {key}, te.ended_at - te.started_at,
         te.status = 'approved', te.status = 'pending', te.billable = 1
  FROM time_entries te
  {projects}
  WHERE te.started_at >= ? AND te.started_at < ? AND {filter};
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

// One group within one bucket while entries are summed.
struct Cell {
  std::int64_t total_ms = 0;
  std::int64_t approved_ms = 0;
  std::int64_t billable_ms = 0;
  std::uint32_t entries = 0;
  std::uint32_t pending = 0;
};

// SQL's SUM fails rather than wrap; so do the sums made here.
db::Result<void> add(std::int64_t& sum, std::int64_t v) {
  if (__builtin_add_overflow(sum, v, &sum)) return std::unexpected("integer overflow");
  return {};
}

std::int64_t clamp_to_int64(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(v);
}

// Sums the entry rows (start, key, duration, approved, pending, billable) into
// their cells. Rows arrive in start order, so the bucket of the previous row
// is tried before a search.
class EntrySums {
 public:
  // Keys numbered by the caller: `names` holds the text of each number.
  EntrySums(std::span<const std::uint64_t> boundaries, const std::vector<std::string>& names)
      : boundaries_(boundaries) {
    names_.reserve(names.size());
    for (const auto& name : names) names_.push_back(&name);
  }

  db::Result<void> add_row(const db::Statement& st) {
    const auto started = TRY(column::integer(st, 0));
    const auto key = TRY(key_index(st, 1));
    return add_entry(started, key, TRY(column::integer(st, 2)), st.get_int64(3) != 0, st.get_int64(4) != 0,
                     st.get_int64(5) != 0);
  }

  // One entry; `key` is a number of the names, or kAbsent.
  db::Result<void> add_entry(std::int64_t started_at, std::uint32_t key, std::int64_t ms, bool approved,
                             bool pending, bool billable) {
    const auto started = static_cast<std::uint64_t>(started_at);
    if (started < boundaries_[bucket_] || started >= boundaries_[bucket_ + 1])
      bucket_ = static_cast<std::uint32_t>(std::upper_bound(boundaries_.begin(), boundaries_.end(), started) -
                                           boundaries_.begin() - 1);
    Cell& cell = cell_of(key);
    TRY(add(cell.total_ms, ms));
    ++cell.entries;
    if (approved) TRY(add(cell.approved_ms, ms));
    if (pending) ++cell.pending;
    if (billable) TRY(add(cell.billable_ms, ms));
    return {};
  }

  // By bucket, and inside a bucket by key with the absent key first.
  std::vector<ReportRow> rows() const {
    std::vector<ReportRow> out;
    out.reserve(cells_.size());
    for (const auto& [at, cell] : cells_) {
      const auto key = static_cast<std::uint32_t>(at & 0xFFFF'FFFFu);
      out.push_back({.key = key == kAbsent ? std::nullopt : std::optional<std::string>(*names_[key]),
                     .bucket = static_cast<std::uint32_t>(at >> 32),
                     .total_ms = non_negative(cell.total_ms),
                     .entries = cell.entries,
                     .approved_ms = non_negative(cell.approved_ms),
                     .pending = cell.pending,
                     .billable_ms = non_negative(cell.billable_ms)});
    }
    std::sort(out.begin(), out.end(), [](const ReportRow& x, const ReportRow& y) {
      return std::tie(x.bucket, x.key) < std::tie(y.bucket, y.key);
    });
    return out;
  }

  static constexpr std::uint32_t kAbsent = 0xFFFF'FFFFu;

 private:
  // The cell of `key` in the current bucket. Rows come in start order, so
  // the cells of the current bucket are kept by key number as well, and the
  // map is searched only for the first entry of a key in a bucket.
  Cell& cell_of(std::uint32_t key) {
    const std::size_t slot = key == kAbsent ? 0 : std::size_t{key} + 1;
    if (bucket_ != cached_bucket_) {
      for (const std::size_t touched : touched_) in_bucket_[touched] = nullptr;
      touched_.clear();
      cached_bucket_ = bucket_;
    }
    if (slot >= in_bucket_.size()) in_bucket_.resize(std::max(slot + 1, names_.size() + 1), nullptr);
    Cell*& cached = in_bucket_[slot];
    if (cached == nullptr) {
      cached = &cells_[(std::uint64_t{bucket_} << 32) | key];
      touched_.push_back(slot);
    }
    return *cached;
  }

  // The key's number; a key seen for the first time is checked as text.
  db::Result<std::uint32_t> key_index(const db::Statement& st, int i) {
    if (sqlite3_column_type(st.handle(), i) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.handle(), i));
      const std::string_view key(text, static_cast<std::size_t>(sqlite3_column_bytes(st.handle(), i)));
      if (last_key_ != kAbsent && key == *names_[last_key_]) return last_key_;
      if (auto found = keys_.find(key); found != keys_.end()) return last_key_ = found->second;
    }
    auto key = TRY(column::optional_text(st, i));
    if (!key) return kAbsent;
    const auto index = static_cast<std::uint32_t>(names_.size());
    auto inserted = keys_.emplace(std::move(*key), index).first;
    names_.push_back(&inserted->first);
    return last_key_ = index;
  }

  std::span<const std::uint64_t> boundaries_;
  std::uint32_t bucket_ = 0;
  std::map<std::string, std::uint32_t, std::less<>> keys_;
  std::vector<const std::string*> names_;  // by number
  std::uint32_t last_key_ = kAbsent;
  std::unordered_map<std::uint64_t, Cell> cells_;  // by bucket << 32 | key number
  // The current bucket's cells by key number + 1 (0 for the absent key), and
  // the slots set; element pointers of an unordered_map stay valid.
  std::uint32_t cached_bucket_ = 0;
  std::vector<Cell*> in_bucket_;
  std::vector<std::size_t> touched_;
};

db::Result<std::vector<ReportRow>> sum_entries(db::Connection& conn, const EntryFilterSql& where,
                                               std::string_view projects,
                                               std::span<const std::uint64_t> boundaries, ReportGroup group) {
  auto st =
      TRY(conn.prepare(fmt::format(fmt::runtime(kEntryRows), fmt::arg("key", group_key(group)),
                                   fmt::arg("projects", projects), fmt::arg("filter", where.where_clause))));
  TRY(st.bind(1, clamp_to_int64(boundaries.front())));
  TRY(st.bind(2, clamp_to_int64(boundaries.back())));
  TRY(bind_params(st, where.params, 3));
  EntrySums sums(boundaries, {});
  while (TRY(st.step())) TRY(sums.add_row(st));
  return sums.rows();
}

// A criterion on an id as the key number it selects: any, none (NULL) or
// one number; an id the table does not know selects nothing.
struct ReportIdCriterion {
  enum class Kind { Any, Null, Key, Nothing } kind = Kind::Any;
  std::uint32_t key = 0;

  ReportIdCriterion(const std::optional<std::string>& id, const ReportTable& table) {
    if (!id || id->empty()) return;
    if (*id == "none") {
      kind = Kind::Null;
      return;
    }
    kind = Kind::Nothing;
    for (std::uint32_t i = 0; i < table.keys.size(); ++i)
      if (table.keys[i] == *id) {
        kind = Kind::Key;
        key = i;
      }
  }

  bool matches(std::uint32_t k) const {
    switch (kind) {
      case Kind::Any:
        return true;
      case Kind::Null:
        return k == ReportTable::kNoKey;
      case Kind::Key:
        return k == key;
      case Kind::Nothing:
        return false;
    }
    return false;
  }
};

// The same sums as `sum_entries`, from the rows of the table: the filter's
// conditions on ids, status and billable applied to each row as the SQL
// conditions decide them.
db::Result<std::vector<ReportRow>> sum_report_table(const ReportTable& table, const EntryFilter& filter,
                                                    std::span<const std::uint64_t> boundaries,
                                                    ReportGroup group) {
  const std::int64_t from =
      std::max(static_cast<std::int64_t>(filter.start_ms), clamp_to_int64(boundaries.front()));
  const std::int64_t to =
      std::min(static_cast<std::int64_t>(filter.end_ms), clamp_to_int64(boundaries.back()));
  const ReportIdCriterion category(filter.category_id, table);
  const ReportIdCriterion project(filter.project_id, table);
  const ReportIdCriterion client(filter.client_id, table);
  const bool by_status = filter.status && !filter.status->empty();
  // The filter's word was checked when its clauses were built.
  const bool want_approved =
      by_status &&
      parse_status_filter(*filter.status).value_or(StatusFilter::Pending) == StatusFilter::Approved;

  // A link to nothing is the same number in the table and in the sums.
  static_assert(ReportTable::kNoKey == EntrySums::kAbsent);
  std::vector<std::string> names = table.keys;
  const auto approved_key = static_cast<std::uint32_t>(names.size());
  names.emplace_back(word(EntryStatus::Approved));
  names.emplace_back(word(EntryStatus::Pending));
  EntrySums sums(boundaries, names);

  const auto first =
      std::lower_bound(table.rows.begin(), table.rows.end(), from,
                       [](const ReportTableRow& r, std::int64_t t) { return r.started_at < t; });
  for (auto row = first; row != table.rows.end() && row->started_at < to; ++row) {
    if (!category.matches(row->category) || !project.matches(row->project) || !client.matches(row->client))
      continue;
    if (by_status && row->approved != want_approved) continue;
    if (filter.billable && row->billable != (*filter.billable ? 1 : 0)) continue;
    std::uint32_t key = EntrySums::kAbsent;
    switch (group) {
      case ReportGroup::Project:
        key = row->project;
        break;
      case ReportGroup::Client:
        key = row->client;
        break;
      case ReportGroup::Category:
        key = row->category;
        break;
      case ReportGroup::Status:
        key = row->approved ? approved_key : approved_key + 1;
        break;
      case ReportGroup::App:
      case ReportGroup::None:
        break;
    }
    TRY(sums.add_entry(row->started_at, key, row->ms, row->approved, row->pending, row->billable == 1));
  }
  return sums.rows();
}

// Whether the table holds everything the report reads: not the segments of
// the app grouping, the app criterion or the search.
bool report_table_serves(const EntryFilter& filter, ReportGroup group) {
  if (group == ReportGroup::App) return false;
  if (filter.app && !filter.app->empty()) return false;
  return !filter.search || search_words(*filter.search).empty();
}

}  // namespace

db::Result<std::vector<ReportRow>> run_report(db::Connection& conn, const EntryFilter& filter,
                                              std::span<const std::uint64_t> boundaries, ReportGroup group,
                                              const ReportTable* table) {
  if (boundaries.size() < 2 || boundaries.size() > kMaxReportBoundaries)
    return std::unexpected(
        fmt::format("expected 2 to {} bucket boundaries, got {}", kMaxReportBoundaries, boundaries.size()));
  for (size_t i = 1; i < boundaries.size(); ++i)
    if (boundaries[i] <= boundaries[i - 1]) return std::unexpected("bucket boundaries must ascend");

  auto where = TRY(rpc::time_entry_filter_clauses(filter));
  if (table != nullptr && report_table_serves(filter, group))
    return sum_report_table(*table, filter, boundaries, group);
  // The project row is read only for its client (the key or the filter);
  // left out, a year's report reads no row but the entries'.
  const bool needs_project =
      group == ReportGroup::Client || where.where_clause.find("p.client_id") != std::string::npos;
  const char* projects = needs_project ? "LEFT JOIN projects p ON p.id = te.project_id" : "";
  if (group != ReportGroup::App) return sum_entries(conn, where, projects, boundaries, group);

  const std::string bounds = fmt::format("[{}]", fmt::join(boundaries, ","));
  const std::string body =
      fmt::format(fmt::runtime(kBySegment), fmt::arg("key", group_key(group)), fmt::arg("d", kSegmentOverlap),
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
