// The capture write path on a copy of the one-year database: the per-second
// record_sample call when nothing changed (the common case, paid every second
// for the life of the program) and when the foreground changed.
#include <benchmark/benchmark.h>

#include "activity/activity_store.h"
#include "one_year_db.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

activity::CaptureSample sample(const char* app, const char* title) {
  activity::CaptureSample s;
  s.app = app;
  s.title = title;
  s.bundle_id = std::string("com.example.") + app;
  return s;
}

// A store opened on its own copy of the year. Tracking hours are on (so each
// tick converts the time to local time) and cover the whole day but its last
// minute, so the clock of the run does not matter.
struct StoreFixture {
  testing_support::TempDir dir;
  activity::ActivityStore store;
  std::int64_t now = 0;

  StoreFixture() {
    const std::string path = bench::copy_one_year_db(dir.path().string());
    store = activity::ActivityStore::from_connection(db::Connection::open(path).value()).value();
    settings::TrackingHours hours;
    hours.defaultStart = "00:00";
    hours.defaultEnd = "23:59";
    store.set_tracking_hours(hours);
    // Noon UTC of the data's last day.
    now = bench::one_year_db().now_ms / 86'400'000 * 86'400'000 + 43'200'000;
  }
};

void BM_RecordSampleUnchanged(benchmark::State& state) {
  StoreFixture f;
  const auto editor = sample("Editor", "main.cpp");
  if (!f.store.record_sample(editor, 0, f.now)) return state.SkipWithError("first sample failed");
  for (auto _ : state) {
    f.now += 1000;
    auto changed = f.store.record_sample(editor, 1000, f.now);
    if (!changed || *changed) return state.SkipWithError("an unchanged sample changed something");
  }
}
BENCHMARK(BM_RecordSampleUnchanged)->Unit(benchmark::kMicrosecond);

// A new window title in the same application: the open segment is closed and
// a new one opened at once (an update, an insert and the app upsert).
void BM_RecordSampleTitleSwitch(benchmark::State& state) {
  StoreFixture f;
  const activity::CaptureSample titles[] = {sample("Editor", "main.cpp"), sample("Editor", "notes.md")};
  std::size_t i = 0;
  for (auto _ : state) {
    f.now += 1000;
    auto changed = f.store.record_sample(titles[i++ % 2], 0, f.now);
    if (!changed) return state.SkipWithError(changed.error().text.c_str());
  }
}
BENCHMARK(BM_RecordSampleTitleSwitch)->Unit(benchmark::kMicrosecond);

// Another application: the first sight only becomes pending, the sight 20 s
// later makes the switch. One iteration is that pair of calls.
void BM_RecordSampleAppSwitchPair(benchmark::State& state) {
  StoreFixture f;
  const activity::CaptureSample apps[] = {sample("Editor", "main.cpp"), sample("Terminal", "make")};
  std::size_t i = 0;
  if (!f.store.record_sample(apps[0], 0, f.now)) return state.SkipWithError("first sample failed");
  for (auto _ : state) {
    const auto& next = apps[++i % 2];
    f.now += 1000;
    auto pending = f.store.record_sample(next, 0, f.now);
    f.now += 20'000;
    auto switched = f.store.record_sample(next, 0, f.now);
    if (!pending || !switched || !*switched) return state.SkipWithError("the switch did not happen");
  }
}
BENCHMARK(BM_RecordSampleAppSwitchPair)->Unit(benchmark::kMicrosecond);

}  // namespace
