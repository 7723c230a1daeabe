// The per-second activity tick and the on-change snapshot, for the last day of
// the one-year database: what the capture thread and the panels pay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "activity/summaries.h"
#include "one_year_db.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

struct Fixture {
  testing_support::TempDir dir;
  db::Connection conn;
  std::int64_t since = 0;
  std::int64_t now = 0;
  activity::CaptureStatus status;
};

enum class Day { Typical, Busy };

// "Today", measured whole at its end: among the last week of data, the day
// whose number of segments is closest to the year's median (about 1,500), or
// the busiest one. The copy loses every later segment, since nothing is ever
// recorded after now.
Fixture& fixture(Day which) {
  static auto make = [](Day d, Fixture& f) {
    const auto& year = bench::one_year_db();
    f.conn = db::Connection::open(bench::copy_one_year_db(f.dir.path().string())).value();
    constexpr auto median = R"sql(
      SELECT n FROM (SELECT started_at / ?1 AS day, COUNT(*) AS n FROM segments GROUP BY day)
      ORDER BY n LIMIT 1 OFFSET (SELECT COUNT(DISTINCT started_at / ?1) FROM segments) / 2
    )sql";
    constexpr auto closest = R"sql(
      SELECT started_at / ?1 AS day FROM segments WHERE started_at >= ?2
      GROUP BY day ORDER BY ABS(COUNT(*) - ?3) LIMIT 1
    )sql";
    constexpr auto busiest = R"sql(
      SELECT started_at / ?1 AS day FROM segments WHERE started_at >= ?2
      GROUP BY day ORDER BY COUNT(*) DESC LIMIT 1
    )sql";
    const std::int64_t week_start = year.now_ms - 7 * kDayMs;
    const std::int64_t day =
        d == Day::Typical
            ? f.conn
                  .query_value<std::int64_t>(closest, kDayMs, week_start,
                                             f.conn.query_value<std::int64_t>(median, kDayMs).value())
                  .value()
            : f.conn.query_value<std::int64_t>(busiest, kDayMs, week_start).value();
    f.since = day * kDayMs;
    f.now = f.since + kDayMs;
    (void)f.conn.execute("DELETE FROM segments WHERE started_at >= ?1", f.now);
    // An activity segment open for the last hour, as on a working afternoon.
    activity::OpenSegment open;
    open.id = 1'000'000'000;
    open.app = "Editor";
    open.kind = "activity";
    open.started_at = f.now - 3'600'000;
    f.status.current = open;
    f.status.capture_enabled = true;
    f.status.idle_threshold_ms = 300'000;
  };
  static Fixture typical, busy;
  static bool made = (make(Day::Typical, typical), make(Day::Busy, busy), true);
  (void)made;
  return which == Day::Typical ? typical : busy;
}

// Prints how SQLite runs a summary query, so a lost index shows up in the
// benchmark output as a SCAN of segments.
void print_plan(db::Connection& conn, const char* name, const char* sql, std::int64_t since,
                std::int64_t now) {
  auto st = conn.query(std::string("EXPLAIN QUERY PLAN ") + sql, since, now);
  if (!st) return;
  std::fprintf(stderr, "plan of %s:\n", name);
  while (st->step().value_or(false)) std::fprintf(stderr, "  %s\n", st->get<std::string>(3).c_str());
}

void BM_ActivityTickToday(benchmark::State& state) {
  Fixture& f = fixture(static_cast<Day>(state.range(0)));
  for (auto _ : state) {
    auto tick = activity::load_activity_tick(f.conn, f.status, f.since, f.now);
    if (!tick) return state.SkipWithError(tick.error().text.c_str());
    benchmark::DoNotOptimize(tick);
  }
}
BENCHMARK(BM_ActivityTickToday)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMicrosecond);

void BM_ActivitySnapshotOneDay(benchmark::State& state) {
  Fixture& f = fixture(static_cast<Day>(state.range(0)));
  std::size_t segments = 0;
  for (auto _ : state) {
    auto snapshot = activity::load_activity_snapshot(f.conn, f.status, f.since, f.now);
    if (!snapshot) return state.SkipWithError(snapshot.error().text.c_str());
    segments = snapshot->segments.size();
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_ActivitySnapshotOneDay)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMicrosecond);

void BM_PrintPlans(benchmark::State& state) {
  Fixture& f = fixture(Day::Busy);
  for (auto _ : state) {
  }
  print_plan(f.conn, "the tick's totals", activity::kSumClosedSegmentsSql, f.since, f.now);
  print_plan(f.conn, "the snapshot's segments", activity::kRangeSegmentsSql, f.since, f.now);
}
BENCHMARK(BM_PrintPlans)->Iterations(1);

}  // namespace
