// The capture loop's own cost on each Wayland desktop family while the user
// is away: the loop ticks once a real second for 60 s over a fresh database,
// reading a real headless sway (one foot terminal in front, no input), a real
// KWin on a virtual output (one GTK window), or GNOME through a stand-in
// shell on a private bus that speaks our extension's interface (a real
// headless GNOME Shell does not start reliably here). Reports the CPU time
// of this process (the compositor is another) as a share of one core; the
// goal is under 0.2 % each. A family whose desktop cannot start here is
// skipped with the reason.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "app/app.h"
#include "app/main_loop.h"
#include "capture/capture_loop.h"
#include "platform/fake_desktop.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/kwin/kwin_foreground.h"
#include "platform/kwin/testing/kwin_session.h"
#include "platform/linux/session_bus.h"
#include "platform/wayland/wayland_idle.h"
#include "platform/wayland/wlroots_desktop.h"
#include "testing/desktop_session.h"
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

std::string source_dir() {
  const char* dir = std::getenv("HOURLARK_SOURCE_DIR");
  return dir != nullptr ? dir : ".";
}

// Runs the capture loop over `sources` for state.range(0) real seconds.
void measure_loop(benchmark::State& state, capture::Sources sources) {
  testing_support::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  auto main_loop = lib::make_headless_loop();
  auto opened = AppState::open(dir.path() / "data");
  if (!opened) {
    state.SkipWithError("no store");
    return;
  }
  auto app = std::make_shared<lib::App>(std::move(*opened), (dir.path() / "data").string(), *main_loop);
  capture::CaptureLoop loop(*app, sources, wall_ms);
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

void BM_WlrootsLoopIdleCpu(benchmark::State& state) {
  auto sway = testing_support::HeadlessSway::start();
  if (!sway) {
    state.SkipWithError("sway does not start here");
    return;
  }
  sway->terminal("bench-app", "bench title");
  auto desktop = platform::wayland::WlrootsDesktop::open(sway->display().c_str());
  if (!desktop) {
    state.SkipWithError(desktop.error().c_str());
    return;
  }
  testing_support::wait_until([&] { return sway->focus("bench title") && (*desktop)->foreground(); });
  platform::FakeSession session;
  measure_loop(state, {**desktop, **desktop, session});
}
BENCHMARK(BM_WlrootsLoopIdleCpu)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

void BM_KWinLoopIdleCpu(benchmark::State& state) {
  if (!testing_support::kwin_runs_here()) {
    state.SkipWithError("kwin_wayland, dbus-daemon or python3-gi is not installed");
    return;
  }
  testing_support::KWinSession kwin;
  if (!kwin.ready()) {
    state.SkipWithError("KWin does not start here");
    return;
  }
  auto window = kwin.open_window(source_dir() + "/tests/support/gtk_window.py", "bench title", "bench title",
                                 "org.example.Bench");
  auto foreground = platform::kwin::KWinForeground::open();
  if (!foreground) {
    state.SkipWithError(foreground.error().c_str());
    return;
  }
  testing_support::wait_until([&] {
    kwin.activate("bench title");
    auto seen = (*foreground)->foreground();
    return seen && seen->title == "bench title";
  });
  auto idle = platform::wayland::WaylandIdle::open(kwin.wayland_socket().c_str());
  if (!idle) {
    state.SkipWithError("KWin offers no idle protocol here");
    return;
  }
  platform::FakeSession session;
  measure_loop(state, {**foreground, *idle, session});
}
BENCHMARK(BM_KWinLoopIdleCpu)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

void BM_GnomeLoopIdleCpu(benchmark::State& state) {
  testing_support::PrivateSessionBus bus;
  if (bus.address().empty()) {
    state.SkipWithError("dbus-daemon does not start here");
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  testing_support::Child shell({"/usr/bin/python3", source_dir() + "/tests/support/gnome_shell_standin.py",
                                source_dir() + "/src/platform/gnome/extension/publisher.js"});
  auto control = platform::linux_desktop::SessionBus::open();
  if (!control ||
      !testing_support::wait_until([&] { return control->name_owner("org.gnome.Shell", 1000); })) {
    state.SkipWithError("the stand-in shell does not start here");
    return;
  }
  auto tell = [&](const char* method, GVariant* args) {
    (void)control->call("org.example.GnomeStandin", "/org/example/GnomeStandin", "org.example.GnomeStandin",
                        method, args, nullptr, 5000);
  };
  tell("EnableExtension", nullptr);
  tell("SetFocus", g_variant_new("(sssib)", "bench title", "bench-app", "", 4242, FALSE));
  auto desktop = platform::gnome::GnomeDesktop::open();
  if (!desktop) {
    state.SkipWithError("no GNOME source");
    return;
  }
  testing_support::wait_until([&] { return desktop->foreground().has_value(); });
  measure_loop(state, {*desktop, *desktop, *desktop});
}
BENCHMARK(BM_GnomeLoopIdleCpu)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
