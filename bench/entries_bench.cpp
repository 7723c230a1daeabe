// Time entries on the one-year database: building the last 24 hours (what the
// capture path and the AI worker pay on every pass), a month's entry list
// with AI state, a word search over every window title, a per-day report of a
// year by project, and a year's CSV export. Each query plan is printed once,
// so a lost index shows up as a SCAN in the output.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "activity/entries_export.h"
#include "activity/entry_builder.h"
#include "activity/migrations.h"
#include "activity/report_table.h"
#include "activity/reports.h"
#include "ai/entries_with_ai.h"
#include "one_year_db.h"
#include "util/sqlite.h"

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// Collects the text of every statement a connection runs, for the plans.
struct StatementLog {
  // The set alone would lose the order of the statements, so it only filters repeats, and the
  // vector keeps each text where it first ran.
  std::set<std::string> seen;
  std::vector<std::string> order;
  // Static, so that it can be passed as a plain C callback; the log comes back through the context
  // pointer. For a statement event the third argument is the prepared statement. Its text still
  // has the placeholders, so one query run with many values is logged once.
  static int on_statement(unsigned, void* self, void* stmt, void*) {
    auto* log = static_cast<StatementLog*>(self);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql != nullptr && log->seen.insert(sql).second) log->order.emplace_back(sql);
    return 0;
  }
};

// Runs the work once for real with tracing on, then asks for the plan of each distinct statement.
// Whatever the run writes stays in the database.
void print_plans(db::Connection& conn, const char* name, const std::function<void()>& run) {
  StatementLog log;
  sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, &StatementLog::on_statement, &log);
  run();
  // Tracing has to stop here: the EXPLAIN statements below run on the same connection and would
  // otherwise be added to log.order while it is being walked. The callback also points at a local
  // that is gone once this function returns.
  sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
  std::fprintf(stderr, "plans of %s:\n", name);
  for (const auto& sql : log.order) {
    // The parameters stay unbound, which is enough because the statement is only planned, not run.
    // Each row is id, parent, an unused column and the detail text, so column 3 read below is the
    // one that says SEARCH or SCAN.
    auto st = conn.prepare("EXPLAIN QUERY PLAN " + sql);
    if (!st) continue;  // BEGIN, COMMIT and the like have no plan worth showing
    // Line breaks are dropped and runs of spaces shrink to one, so an indented query fits on a
    // line. The cut to 90 characters comes first, so the printed text is often shorter.
    std::string compact;
    for (char c : sql.substr(0, 90))
      if (!(c == '\n' || (c == ' ' && !compact.empty() && compact.back() == ' '))) compact += c;
    std::fprintf(stderr, "  %s...\n", compact.c_str());
    while (st->step().value_or(false)) std::fprintf(stderr, "    %s\n", st->get<std::string>(3).c_str());
  }
}

struct ReadFixture {
  db::Connection conn;
  std::int64_t start = 0;
  std::int64_t now = 0;
};

// Opened on first use and shared by the read benchmarks. Read-only, because this is the common
// one-year file itself and not a copy.
ReadFixture& reader() {
  static ReadFixture f = [] {
    const auto& year = bench::one_year_db();
    ReadFixture f;
    f.conn = db::Connection::open(year.path, db::Connection::Mode::ReadOnly).value();
    f.start = year.start_ms;
    f.now = year.now_ms;
    return f;
  }();
  return f;
}

// The filter's bounds are unsigned, so both times must be zero or later; a negative one would wrap
// to a huge value.
activity::EntryFilter range(std::int64_t from, std::int64_t to) {
  activity::EntryFilter filter;
  filter.start_ms = static_cast<std::uint64_t>(from);
  filter.end_ms = static_cast<std::uint64_t>(to);
  return filter;
}

// The end lies one millisecond past now, so now itself is still below it.
activity::EntryFilter whole_year(const ReadFixture& f) { return range(f.start, f.now + 1); }

// The store's view: a private copy, written by every build.
struct BuildFixture {
  std::filesystem::path dir;
  db::Connection conn;
  // The fixture leaves this empty, so the builds are given no open segment.
  std::optional<activity::OpenSegment> current;
  std::int64_t now = 0;
};

// Made once, on the first call. The directory has a fixed name and is not removed at the end, so a
// copy left by an earlier run is cleared before the new one is made.
BuildFixture& builder() {
  static BuildFixture f = [] {
    BuildFixture f;
    f.dir = std::filesystem::temp_directory_path() / "hourlark-entries-bench";
    std::filesystem::remove_all(f.dir);
    std::filesystem::create_directories(f.dir);
    f.conn = db::Connection::open(bench::copy_one_year_db(f.dir.string())).value();
    (void)f.conn.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    f.now = bench::one_year_db().now_ms;
    // This is also the first build on the fresh copy. It happens before any timing, so the
    // benchmark measures builds over entries that an earlier build has already brought up to date.
    print_plans(f.conn, "building the last 24 hours", [&] {
      auto r = activity::build_entries(f.conn, f.current, activity::recent_build_since(f.now), f.now, f.now);
      if (!r) std::fprintf(stderr, "first build failed: %s\n", r.error().text.c_str());
    });
    return f;
  }();
  return f;
}

// The clock does not move between iterations, so each one builds the same window again from the
// same segments.
void BM_BuildLast24Hours(benchmark::State& state) {
  BuildFixture& f = builder();
  for (auto _ : state) {
    auto changed =
        activity::build_entries(f.conn, f.current, activity::recent_build_since(f.now), f.now, f.now);
    if (!changed) return state.SkipWithError(changed.error().text.c_str());
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_BuildLast24Hours)->Unit(benchmark::kMicrosecond);

// The calendar's list of a month with AI state: the latest month (arg 0) or
// the first month of the year (arg 1).
void BM_MonthEntryListWithAi(benchmark::State& state) {
  ReadFixture& f = reader();
  // Argument 0 covers the 30 days up to now; argument 1 covers days 365 to 335 before now. Both
  // windows are equally long, so a difference in time comes from where the month lies and how much
  // it holds.
  const std::int64_t from = state.range(0) == 0 ? f.now - 30 * kDayMs : f.now - 365 * kDayMs;
  const std::int64_t to = from + 30 * kDayMs;
  // The framework may call this function several times while it settles the iteration count, and
  // again for each argument. The static flag keeps the plans to one printing, for the month of the
  // first call.
  static bool planned = false;
  if (!planned) {
    planned = true;
    print_plans(f.conn, "a month's entry list",
                [&] { (void)ai::store::list_entries_with_ai(f.conn, from, to); });
  }
  std::size_t n = 0;
  for (auto _ : state) {
    auto list = ai::store::list_entries_with_ai(f.conn, from, to);
    if (!list) return state.SkipWithError(list.error().text.c_str());
    n = list->size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_MonthEntryListWithAi)->ArgName("first_month")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The range spans the whole year, so the word is the only thing that narrows the result.
void BM_WordSearchOverAllTitles(benchmark::State& state) {
  ReadFixture& f = reader();
  auto filter = whole_year(f);
  filter.search = "roadmap";
  static bool planned = false;
  if (!planned) {
    planned = true;
    print_plans(f.conn, "a word search",
                [&] { (void)ai::store::query_entries_with_ai(f.conn, filter, 500); });
  }
  std::size_t n = 0;
  for (auto _ : state) {
    auto list = ai::store::query_entries_with_ai(f.conn, filter, 500);
    if (!list) return state.SkipWithError(list.error().text.c_str());
    n = list->size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_WordSearchOverAllTitles)->Unit(benchmark::kMillisecond);

void BM_YearReportPerDayByProject(benchmark::State& state) {
  ReadFixture& f = reader();
  std::vector<std::uint64_t> bounds;
  // The size is tested before each push, so the loop ends with exactly 367 bounds, from start to
  // start + 366 days. They enclose 366 spans of 24 hours, one more than a 365-day year needs. The
  // steps are fixed lengths, not local calendar days.
  for (std::int64_t t = f.start; bounds.size() < 367; t += kDayMs)
    bounds.push_back(static_cast<std::uint64_t>(t));
  // Taken from the first and last bound, so that the filter and the day columns cover the same
  // time; a change to one has to carry over to the other.
  const auto filter =
      range(static_cast<std::int64_t>(bounds.front()), static_cast<std::int64_t>(bounds.back()));
  static bool planned = false;
  if (!planned) {
    planned = true;
    print_plans(f.conn, "a year's report",
                [&] { (void)activity::run_report(f.conn, filter, bounds, activity::ReportGroup::Project); });
  }
  std::size_t n = 0;
  for (auto _ : state) {
    auto rows = activity::run_report(f.conn, filter, bounds, activity::ReportGroup::Project);
    if (!rows) return state.SkipWithError(rows.error().text.c_str());
    n = rows->size();
    benchmark::DoNotOptimize(rows);
  }
  // Counts the rows the report returned, not the days asked for.
  state.counters["cells"] = static_cast<double>(n);
}
BENCHMARK(BM_YearReportPerDayByProject)->Unit(benchmark::kMillisecond);

// The same report as the desktop program answers it: from the kept table of
// entries, after checking its version (the table is loaded once, outside the
// timing).
void BM_YearReportPerDayFromKeptTable(benchmark::State& state) {
  struct TableFixture {
    std::filesystem::path dir;
    db::Connection conn;
    activity::ReportTables tables;
  };
  // Allocated once and kept until the process ends, so the reference stays valid however often the
  // framework calls this function.
  static TableFixture& f = *[] {
    auto* f = new TableFixture;
    f->dir = std::filesystem::temp_directory_path() / "hourlark-report-table-bench";
    std::filesystem::remove_all(f->dir);
    std::filesystem::create_directories(f->dir);
    // A copy of its own, because the set-up below needs a connection that can write, and the one
    // from reader() cannot.
    f->conn = db::Connection::open(bench::copy_one_year_db(f->dir.string())).value();
    (void)f->conn.exec("PRAGMA journal_mode=WAL; PRAGMA mmap_size = 1073741824;");
    (void)activity::ensure_query_indexes(f->conn);
    (void)activity::ensure_report_tracking(f->conn);
    f->tables.enable();
    return f;
  }();
  // The same start as the report above, and so the same bounds and filter, which makes the two
  // times comparable.
  const std::int64_t start = reader().start;
  std::vector<std::uint64_t> bounds;
  for (std::int64_t t = start; bounds.size() < 367; t += kDayMs)
    bounds.push_back(static_cast<std::uint64_t>(t));
  const auto filter =
      range(static_cast<std::int64_t>(bounds.front()), static_cast<std::int64_t>(bounds.back()));
  // Passing true lets this call load the table. The calls in the loop pass false and treat an
  // empty answer as an error, so a slow reload cannot slip into the timing unnoticed.
  if (auto loaded = f.tables.current(f.conn, true); !loaded || !*loaded)
    return state.SkipWithError("no table");
  std::size_t n = 0;
  for (auto _ : state) {
    // Asked for in every iteration, so the cost of the version check is part of the result. The
    // local also holds the table while run_report reads it through the bare pointer.
    auto table = f.tables.current(f.conn, false);
    if (!table || !*table) return state.SkipWithError("table went stale");
    auto rows = activity::run_report(f.conn, filter, bounds, activity::ReportGroup::Project, table->get());
    if (!rows) return state.SkipWithError(rows.error().text.c_str());
    n = rows->size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["cells"] = static_cast<double>(n);
}
BENCHMARK(BM_YearReportPerDayFromKeptTable)->Unit(benchmark::kMillisecond);

// Printing the plans performs one full export outside the timing, so the first timed one does not
// start on a connection that has read nothing.
void BM_YearCsvExport(benchmark::State& state) {
  ReadFixture& f = reader();
  const auto filter = whole_year(f);
  static bool planned = false;
  if (!planned) {
    planned = true;
    print_plans(f.conn, "a year's export",
                [&] { (void)activity::export_entries(f.conn, filter, activity::ExportFormat::Csv); });
  }
  std::uint32_t n = 0;
  for (auto _ : state) {
    auto out = activity::export_entries(f.conn, filter, activity::ExportFormat::Csv);
    if (!out) return state.SkipWithError(out.error().text.c_str());
    // The export reports its own count, so the text need not be parsed to tell how many entries it
    // holds.
    n = out->count;
    benchmark::DoNotOptimize(out);
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_YearCsvExport)->Unit(benchmark::kMillisecond);

}  // namespace
