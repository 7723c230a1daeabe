// Opening a new data directory: the store connection's pragmas and every
// migration from an empty file, as the first start of the program does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "activity/migrations.h"
#include "activity/schema.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

void BM_OpenAndMigrateEmptyDirectory(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    testing_support::TempDir parent;
    const auto data_dir = parent.path() / "data";
    state.ResumeTiming();

    std::filesystem::create_directories(data_dir);
    auto conn = db::Connection::open((data_dir / "activity.db").string());
    if (!conn) return state.SkipWithError(conn.error().text.c_str());
    auto r = conn->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA optimize;");
    if (r) r = activity::migrate(*conn);
    if (r) r = activity::create_stopwatch_tables(*conn);
    if (!r) return state.SkipWithError(r.error().text.c_str());

    state.PauseTiming();
    conn = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndMigrateEmptyDirectory)->Unit(benchmark::kMillisecond);

// Reopening a current file: reading the version and finding nothing to do.
void BM_MigrateCurrentFile(benchmark::State& state) {
  testing_support::TempDir dir;
  auto conn = db::Connection::open(dir.file("activity.db")).value();
  (void)conn.exec("PRAGMA journal_mode=WAL;");
  if (auto r = activity::migrate(conn); !r) return state.SkipWithError(r.error().text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(activity::migrate(conn));
}
BENCHMARK(BM_MigrateCurrentFile)->Unit(benchmark::kMicrosecond);

}  // namespace
