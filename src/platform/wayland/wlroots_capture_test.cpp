// The capture loop over a real sway: foot windows focused with swaymsg,
// input as pointer motion through the seat, the store a real activity.db.
// The loop's clock is the test's, so a pattern of minutes runs in seconds:
// every tick is one second of the pattern, taken once the compositor shows
// the state that second stands for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>

#include "ai/ai_runtime.h"
#include "app/main_loop.h"
#include "capture/capture_loop.h"
#include "platform/fake_desktop.h"
#include "platform/wayland/wlroots_desktop.h"
#include "testing/headless_sway.h"
#include "testing/temp_dir.h"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
using testing_support::wait_until;

struct Row {
  std::string app;
  std::string title;
  std::string kind;
  std::int64_t started_at;
  std::optional<std::int64_t> ended_at;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.app << "/" << r.title << "/" << r.kind << " " << r.started_at << "-"
      << (r.ended_at ? std::to_string(*r.ended_at) : "open");
}

// Equal in texts and kind, its ends within `slack_ms`.
bool near(const Row& got, const Row& want, std::int64_t slack_ms) {
  const auto close = [&](std::int64_t a, std::int64_t b) { return std::llabs(a - b) <= slack_ms; };
  return got.app == want.app && got.title == want.title && got.kind == want.kind &&
         close(got.started_at, want.started_at) && got.ended_at.has_value() == want.ended_at.has_value() &&
         (!got.ended_at || close(*got.ended_at, *want.ended_at));
}

class WlrootsCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/foot")) GTEST_SKIP() << "foot is not installed";
    sway = testing_support::HeadlessSway::start();
    if (!sway) GTEST_SKIP() << "sway does not start here";
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *main_loop);
    app->state().window_focused = false;
    {
      auto store = app->state().lock_store();
      settings::TrackingHours hours = (*store)->tracking_hours();
      hours.enabled = false;
      (*store)->set_tracking_hours(hours);
      ASSERT_TRUE((*store)->set_idle_threshold(60'000));
    }
    // The compositor's idle notification comes a real second after the last
    // input; the loop counts the pattern's seconds on the test's clock.
    auto opened = WlrootsDesktop::open(sway->display().c_str(), 1s, [this] { return now.load(); });
    ASSERT_TRUE(opened) << opened.error();
    desktop = std::move(*opened);
    ASSERT_TRUE(desktop->reads_idle());
    loop = std::make_unique<capture::CaptureLoop>(*app, capture::Sources{*desktop, *desktop, session},
                                                  [this] { return now.load(); });
  }

  // `seconds` ticks of a user at work: input before every tick.
  void active_for(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      ASSERT_TRUE(sway->input());
      now += 1'000;
      loop->tick();
    }
  }

  // `seconds` ticks without input, from when the compositor says idle.
  void away_for(int seconds) {
    ASSERT_TRUE(wait_until([&] { return desktop->idle_watch()->idle(); }));
    for (int i = 0; i < seconds; ++i) {
      now += 1'000;
      loop->tick();
    }
    ASSERT_TRUE(sway->input());
    ASSERT_TRUE(wait_until([&] { return !desktop->idle_watch()->idle(); }));
  }

  // Brings the window to the front and waits until the source reads it.
  void bring(const std::string& title) {
    ASSERT_TRUE(wait_until([&] {
      if (!sway->focus(title)) return false;
      auto in_front = desktop->foreground();
      return in_front && in_front->title == title;
    })) << title;
  }

  std::vector<Row> rows() {
    auto store = app->state().lock_store();
    auto st =
        (*store)->connection.query("SELECT app, title, kind, started_at, ended_at FROM segments ORDER BY id");
    std::vector<Row> out;
    while (*st->step()) {
      out.push_back({st->get<std::string>(0), st->get<std::string>(1), st->get<std::string>(2),
                     st->get<std::int64_t>(3), st->get<std::optional<std::int64_t>>(4)});
    }
    return out;
  }

  std::unique_ptr<testing_support::HeadlessSway> sway;
  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> main_loop = lib::make_headless_loop();
  ai::AiRuntime ai_runtime;  // outlives the app that may point at it
  lib::AppHandle app;
  std::unique_ptr<WlrootsDesktop> desktop;
  FakeSession session;
  std::atomic<std::int64_t> now{1'800'000'000'000};
  std::unique_ptr<capture::CaptureLoop> loop;
};

TEST_F(WlrootsCaptureTest, AWorkingPatternBecomesItsSegments) {
  sway->terminal("alpha-app", "alpha title", "rename", "alpha renamed");
  sway->terminal("beta-app", "beta title");
  sway->terminal("gamma-app", "gamma title");
  // A window mapped late would take the focus in the middle of the pattern.
  ASSERT_TRUE(wait_until(
      [&] { return sway->focus("alpha title") && sway->focus("beta title") && sway->focus("gamma title"); }));
  const std::int64_t t0 = now;

  bring("alpha title");
  active_for(20);
  sway->rename("rename");
  ASSERT_TRUE(
      wait_until([&] { return desktop->foreground() && desktop->foreground()->title == "alpha renamed"; }));
  active_for(25);
  bring("beta title");
  active_for(40);
  bring("alpha renamed");
  active_for(15);  // too short to count: folds into beta
  bring("gamma title");
  active_for(30);
  away_for(90);
  active_for(25);

  // The compositor speaks a second after the last input, so the idle
  // stretch is dated back by its timeout: within the pattern's slack.
  const std::vector<Row> want = {
      {"alpha-app", "alpha title", "activity", t0, t0 + 20'000},
      {"alpha-app", "alpha renamed", "activity", t0 + 20'000, t0 + 45'000},
      {"beta-app", "beta title", "activity", t0 + 45'000, t0 + 100'000},
      {"gamma-app", "gamma title", "activity", t0 + 100'000, t0 + 130'000},
      {"Idle", "No activity", "break", t0 + 130'000, t0 + 220'000},
      {"gamma-app", "gamma title", "activity", t0 + 220'000, std::nullopt},
  };
  const auto got = rows();
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(near(got[i], want[i], 2'000)) << "segment " << i << ": " << ::testing::PrintToString(got[i])
                                              << " wanted " << ::testing::PrintToString(want[i]);
  }
}

}  // namespace
}  // namespace platform::wayland
