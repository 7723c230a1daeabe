// The per-second activity tick and the on-change snapshot, for the last day of
// the one-year database: what the capture thread and the panels pay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "activity/summaries.h"
#include "one_year_db.h"
#include "util/sqlite.h"

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

struct Fixture {
  db::Connection conn;
  std::int64_t since = 0;
  std::int64_t now = 0;
  activity::CaptureStatus status;
};

Fixture& fixture() {
  static Fixture f = [] {
    const auto& year = bench::one_year_db();
    Fixture f;
    f.conn = db::Connection::open(year.path, db::Connection::Mode::ReadOnly).value();
    f.now = year.now_ms;
    f.since = year.now_ms - year.now_ms % kDayMs;
    // An activity segment open since an hour ago, as on a working afternoon.
    activity::OpenSegment open;
    open.id = 1'000'000'000;
    open.app = "Editor";
    open.kind = "activity";
    open.started_at = f.now - 3'600'000;
    f.status.current = open;
    f.status.capture_enabled = true;
    f.status.idle_threshold_ms = 300'000;
    return f;
  }();
  return f;
}

// Prints how SQLite runs a summary query, so a lost index shows up in the
// benchmark output as a SCAN of segments.
void print_plan(db::Connection& conn, const char* name, const char* sql, std::int64_t since, std::int64_t now) {
  auto st = conn.query(std::string("EXPLAIN QUERY PLAN ") + sql, since, now);
  if (!st) return;
  std::fprintf(stderr, "plan of %s:\n", name);
  while (st->step().value_or(false)) std::fprintf(stderr, "  %s\n", st->get<std::string>(3).c_str());
}

void BM_ActivityTickToday(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto tick = activity::load_activity_tick(f.conn, f.status, f.since, f.now);
    if (!tick) return state.SkipWithError(tick.error().c_str());
    benchmark::DoNotOptimize(tick);
  }
}
BENCHMARK(BM_ActivityTickToday)->Unit(benchmark::kMicrosecond);

void BM_ActivitySnapshotOneDay(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t segments = 0;
  for (auto _ : state) {
    auto snapshot = activity::load_activity_snapshot(f.conn, f.status, f.since, f.now);
    if (!snapshot) return state.SkipWithError(snapshot.error().c_str());
    segments = snapshot->segments.size();
    benchmark::DoNotOptimize(snapshot);
  }
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_ActivitySnapshotOneDay)->Unit(benchmark::kMicrosecond);

// A whole week, for scale.
void BM_ActivitySnapshotOneWeek(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto snapshot = activity::load_activity_snapshot(f.conn, f.status, f.since - 6 * kDayMs, f.now);
    if (!snapshot) return state.SkipWithError(snapshot.error().c_str());
    benchmark::DoNotOptimize(snapshot);
  }
}
BENCHMARK(BM_ActivitySnapshotOneWeek)->Unit(benchmark::kMicrosecond);

void BM_PrintPlans(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
  }
  print_plan(f.conn, "the tick's totals", activity::kSumClosedSegmentsSql, f.since, f.now);
  print_plan(f.conn, "the snapshot's segments", activity::kRangeSegmentsSql, f.since, f.now);
}
BENCHMARK(BM_PrintPlans)->Iterations(1);

}  // namespace
