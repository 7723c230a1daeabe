// The capture loop's own cost on a wlroots desktop while the user is away:
// a real headless sway with one foot terminal in front and no input, the
// loop ticking once a real second for 60 s over a fresh database, read
// through the wlroots source (its event thread included). Reports the CPU
// time of this process (sway is another) as a share of one core; the goal is
// under 0.2 %.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/main_loop.h"
#include "capture/capture_loop.h"
#include "platform/fake_desktop.h"
#include "platform/wayland/wlroots_desktop.h"
#include "testing/headless_sway.h"
#include "testing/temp_dir.h"

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::int64_t wall_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void BM_WlrootsLoopIdleCpu(benchmark::State& state) {
  auto sway = testing_support::HeadlessSway::start();
  if (!sway) {
    state.SkipWithError("sway does not start here");
    return;
  }
  sway->terminal("bench-app", "bench title");
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  auto main_loop = lib::make_headless_loop();
  auto opened = AppState::open(dir.path() / "data");
  if (!opened) {
    state.SkipWithError("no store");
    return;
  }
  auto app = std::make_shared<lib::App>(std::move(*opened), (dir.path() / "data").string(), *main_loop);
  auto desktop = platform::wayland::WlrootsDesktop::open(sway->display().c_str());
  if (!desktop) {
    state.SkipWithError(desktop.error().c_str());
    return;
  }
  testing_support::wait_until([&] { return sway->focus("bench title") && (*desktop)->foreground(); });
  platform::FakeSession session;
  capture::CaptureLoop loop(*app, {**desktop, **desktop, session}, wall_ms);
  const auto seconds = state.range(0);
  for (auto _ : state) {
    const double cpu_before = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    {
      std::jthread ticking([&loop](std::stop_token stop) { loop.run(stop); });
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_pct_of_core"] = 100.0 * (cpu_seconds() - cpu_before) / wall;
  }
}
BENCHMARK(BM_WlrootsLoopIdleCpu)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
