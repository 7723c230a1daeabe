// The capture thread's cost: one tick when nothing changed (the store, the
// publication every 30 s and the break step) over a copy of the one-year
// database, with its median and p99 and the database writes it made; the
// break step alone with 0, 10 and 200 stopwatches; and the size of the
// "activity-changed" payload.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "activity/timers.h"
#include "app/app.h"
#include "app/main_loop.h"
#include "breaks/break_actions.h"
#include "breaks/restore.h"
#include "breaks/shared.h"
#include "capture/capture_loop.h"
#include "one_year_db.h"
#include "platform/fake_desktop.h"
#include "testing/temp_dir.h"

namespace {

// Members are destroyed in reverse order, so this handle to the app goes before the loop the app
// was built on, and the directory goes last, after the database in it.
struct Program {
  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> main_loop = lib::make_headless_loop();
  lib::AppHandle app;
  platform::FakeForeground foreground;
  platform::FakeIdle idle;
  platform::FakeSession session;
  std::int64_t now = 0;

  Program() {
    // Set before the state is opened, so that a configuration path taken from this variable falls
    // inside the temporary directory.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    const auto& year = bench::one_year_db();
    const std::string data = (dir.path() / "data").string();
    std::filesystem::create_directories(data);
    bench::copy_one_year_db(data);
    auto state = AppState::open(data);
    if (!state) std::abort();
    app = std::make_shared<lib::App>(std::move(*state), data, *main_loop);
    app->state().window_focused = false;
    if (!breaks::restore_runtime(*app, nullptr)) std::abort();
    now = year.now_ms;
    activity::CaptureSample editor;
    editor.app = "Editor";
    editor.title = "main.cpp";
    editor.bundle_id = "editor";
    foreground.set(editor);
  }

  // The count runs on for the life of the connection, so a single reading says little: callers
  // take one before and one after and subtract.
  std::int64_t store_changes() {
    auto store = app->state().lock_store();
    return (*store)->connection.total_changes();
  }
};

void BM_TickNothingChanged(benchmark::State& state) {
  Program p;
  // The clock is a callback that reads p.now at each call, so time stands still until the
  // benchmark moves it on. The loop also works on the fakes inside p, which therefore has to be
  // declared first and outlive it.
  capture::CaptureLoop loop(*p.app, {p.foreground, p.idle, p.session}, [&p] { return p.now; });
  std::size_t payload_bytes = 0;
  p.app->listen([&](std::string_view event, const json::Value& payload) {
    if (event == "activity-changed") payload_bytes = json::dump(payload).size();
  });
  p.now += 1'000;
  loop.tick();  // opens the segment: a change
  // Read after the first tick, so the writes that open the segment are not counted in db_writes.
  const std::int64_t changes_before = p.store_changes();
  std::vector<double> micros;
  for (auto _ : state) {
    p.now += 1'000;
    // Each tick is timed by hand because the framework gives a mean per iteration, and the
    // percentiles need the single values.
    const auto start = std::chrono::steady_clock::now();
    loop.tick();
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  // With the 3,000 iterations set below, the two positions are 1,500 and 2,970 in the sorted list.
  // Both need at least one sample.
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["db_writes"] = static_cast<double>(p.store_changes() - changes_before);
  state.counters["changed_payload_bytes"] = static_cast<double>(payload_bytes);
}
// 3,000 ticks one simulated second apart span 50 minutes, so work done every 30 s falls into about
// 100 of them, more than the slowest 1 %.
BENCHMARK(BM_TickNothingChanged)->Iterations(3'000)->Unit(benchmark::kMicrosecond);

void BM_BreakStep(benchmark::State& state) {
  Program p;
  {
    auto timers = p.app->state().timers.lock(kLockPoisoned);
    for (int i = 0; i < state.range(0); ++i) {
      (void)activity::create_timer(**timers, "Stopwatch " + std::to_string(i));
      // Ids are taken to count up from t1 in order of creation. With 10 stopwatches, i = 0, 2, 4,
      // 6, 8 starts t1, t3, t5, t7 and t9, so half run and half have never been started.
      if (i % 2 == 0) (void)activity::start_timer(**timers, "t" + std::to_string(i + 1));
    }
  }
  for (auto _ : state) {
    p.now += 1'000;
    breaks::run_break_step(*p.app, *p.app->breaks, static_cast<breaks::Millis>(p.now), false, false);
  }
}
BENCHMARK(BM_BreakStep)->Arg(0)->Arg(10)->Arg(200)->ArgName("stopwatches")->Unit(benchmark::kMicrosecond);

}  // namespace
