// The capture loop over a real X server: the window in front and the idle
// time come from X11Desktop on a private Xvfb with a window manager and a
// terminal, input is real (XTest through xdotool), and the clock is the
// test's: one second per tick. The X server's idle counter is real time, so
// the idle source seen by the loop counts it in tick time: a reset of the
// server's counter marks input, and the idle time is the tick clock since
// then; a reading the server did not give stays unknown. Long stretches then
// take a few real seconds and a busy machine cannot stretch them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "breaks/restore.h"
#include "breaks/shared.h"
#include "capture/capture_loop.h"
#include "platform/fake_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "testing/desktop_session.h"
#include "testing/temp_dir.h"
#include "testing/xvfb.h"

namespace capture {
namespace {

using testing_support::Child;
using testing_support::has_program;
using testing_support::wait_until;

int run(const std::string& command) { return std::system(command.c_str()); }

// The X server's idle counter in tick time: input resets the server's
// counter, and the idle time counts from the tick at which that was seen.
class TickIdle final : public platform::IdleSource {
 public:
  TickIdle(platform::IdleSource& server, const std::int64_t& now) : server_(server), now_(now) {}
  std::optional<std::uint64_t> idle_ms() override {
    const auto read_at = std::chrono::steady_clock::now();
    const std::optional<std::uint64_t> real = server_.idle_ms();
    if (!real) return std::nullopt;
    // Input since the last reading: the counter went back, or it is younger
    // than the time between the two readings.
    const auto between =
        std::chrono::duration_cast<std::chrono::milliseconds>(read_at - last_read_at_).count();
    if (!last_real_ || *real < *last_real_ || static_cast<std::int64_t>(*real) < between) input_at_ = now_;
    last_real_ = real;
    last_read_at_ = read_at;
    return static_cast<std::uint64_t>(now_ - input_at_);
  }

 private:
  platform::IdleSource& server_;
  const std::int64_t& now_;
  std::optional<std::uint64_t> last_real_;
  std::chrono::steady_clock::time_point last_read_at_;
  std::int64_t input_at_ = 0;
};

struct Stretch {
  std::string kind;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
};

class CaptureOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"Xvfb", "openbox", "xterm", "xdotool"}) {
      if (!has_program(p)) GTEST_SKIP() << p << " is not installed";
    }
    xvfb = testing_support::PrivateDisplay::start();
    ASSERT_TRUE(xvfb);
    setenv("DISPLAY", xvfb->name().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    wm.emplace(std::vector<std::string>{"openbox", "--sm-disable"});
    ASSERT_TRUE(wait_until([] { return run("xdotool get_desktop >/dev/null 2>&1") == 0; }));
    term.emplace(std::vector<std::string>{"xterm", "-T", "idle table", "-e", "sleep 600"});
    ASSERT_TRUE(wait_until([] {
      return run("xdotool search --sync --name 'idle table' windowactivate --sync >/dev/null 2>&1") == 0;
    }));
    desktop = platform::x11::X11Desktop::open(xvfb->name().c_str());
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(wait_until([&] { return desktop->foreground().has_value(); }));

    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *main_loop);
    app->state().window_focused = false;
    {
      auto file = app->state().settings_file.lock(kLockPoisoned);
      settings::Settings s = (*file)->current();
      s.breaks.breakMinutes = 1;  // a stretch of a minute or more is a taken break
      ASSERT_TRUE((*file)->save(s));
    }
    ASSERT_TRUE(breaks::restore_runtime(*app, nullptr));
    {
      auto store = app->state().lock_store();
      settings::TrackingHours hours = (*store)->tracking_hours();
      hours.enabled = false;
      (*store)->set_tracking_hours(hours);
      ASSERT_TRUE((*store)->set_idle_threshold(60'000));
    }
    idle.emplace(*desktop, now);
    loop.emplace(*app, Sources{*desktop, *idle, session}, [this] { return now; });
  }

  // `seconds` ticks; input before every `every`-th tick (0: none).
  void ticks(int seconds, int every) {
    for (int i = 1; i <= seconds; ++i) {
      if (every > 0 && i % every == 0) {
        // Moved to and fro: XTest input resets the server's idle counter.
        ASSERT_EQ(run("xdotool mousemove_relative 1 1 mousemove_relative -- -1 -1"), 0);
      }
      now += 1'000;
      loop->tick();
    }
  }

  std::vector<Stretch> stretches() {
    auto store = app->state().lock_store();
    auto st = (*store)->connection.query("SELECT kind, started_at, ended_at FROM segments ORDER BY id");
    std::vector<Stretch> out;
    while (*st->step()) {
      out.push_back(
          {st->get<std::string>(0), st->get<std::int64_t>(1), st->get<std::optional<std::int64_t>>(2)});
    }
    return out;
  }

  std::int64_t count(const char* sql) {
    auto store = app->state().lock_store();
    auto st = (*store)->connection.query(sql);
    EXPECT_TRUE(*st->step());
    return st->get<std::int64_t>(0);
  }

  testing_support::TempDir dir;
  std::optional<testing_support::PrivateDisplay> xvfb;
  std::optional<Child> wm, term;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
  std::unique_ptr<lib::MainLoop> main_loop = lib::make_headless_loop();
  lib::AppHandle app;
  platform::FakeSession session;
  std::int64_t now = 1'800'000'000'000;
  std::optional<TickIdle> idle;
  std::optional<CaptureLoop> loop;
};

// Each stretch without input is one idle break from where the input stopped
// to where it came back, with nothing between, and one taken break; input
// every five seconds is never idle.
TEST_F(CaptureOnX11, AStretchWithoutInputIsOneIdleBreakAndSteadyInputIsNone) {
  struct Case {
    const char* name;
    int quiet_seconds;  // without input, after input every second
    std::size_t idle_breaks;
  };
  const Case cases[] = {
      {"90 s without input", 90, 1},
      {"170 s without input", 170, 1},
      {"input every 5 s", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = stretches().size();
    const std::int64_t breaks_before = count("SELECT count(*) FROM breaks");
    ticks(5, 1);
    const std::int64_t quiet_from = now;
    if (c.quiet_seconds > 0) {
      ticks(c.quiet_seconds, 0);
    } else {
      ticks(120, 5);
    }
    const std::int64_t back_at = now + 1'000;
    ticks(5, 1);

    const std::vector<Stretch> all = stretches();
    const std::vector<Stretch> added(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::size_t idle_breaks = 0;
    for (const Stretch& s : added) {
      if (s.kind != "break") continue;
      ++idle_breaks;
      // The idle break starts about where the input stopped (the counter's
      // last reset before the quiet ticks) and ends where it came back.
      EXPECT_NEAR(static_cast<double>(s.started_at), static_cast<double>(quiet_from), 2'000);
      ASSERT_TRUE(s.ended_at);
      EXPECT_NEAR(static_cast<double>(*s.ended_at), static_cast<double>(back_at), 2'000);
    }
    EXPECT_EQ(idle_breaks, c.idle_breaks);
    for (std::size_t i = 0; i + 1 < added.size(); ++i) {
      EXPECT_LT(added[i].started_at, *added[i].ended_at) << "no zero-length segment";
      EXPECT_EQ(*added[i].ended_at, added[i + 1].started_at) << "no hole and no overlap";
    }
    EXPECT_EQ(count("SELECT count(*) FROM breaks") - breaks_before, static_cast<std::int64_t>(c.idle_breaks))
        << "one taken break per stretch";
  }
}

}  // namespace
}  // namespace capture
