#include "capture/capture_loop.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include "app/main_loop.h"

#include <mutex>
#include <string>
#include <vector>

#include "activity/summaries.h"
#include "ai/ai_runtime.h"
#include "capture/app_commands.h"
#include "capture/sessions.h"
#include "platform/fake_desktop.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

// Records are built with designated initializers naming only what is set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace capture {
namespace {

activity::CaptureSample window(const char* app, const char* title) {
  return activity::CaptureSample{.app = app, .title = title, .bundle_id = std::string(app) + ".desktop"};
}

struct Row {
  std::string app;
  std::string title;
  std::string kind;
  std::int64_t started_at;
  std::optional<std::int64_t> ended_at;
  bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
  *os << r.app << "/" << r.title << "/" << r.kind << " " << r.started_at << "-"
      << (r.ended_at ? std::to_string(*r.ended_at) : "open");
}

// The capture loop over a real activity.db, fake desktop sources and a clock
// the test moves; ticks are called directly instead of waiting a second.
class CaptureLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *main_loop);
    app->state().window_focused = false;
    {
      // Tracking hours off: the test's instants are not office hours.
      auto store = app->state().lock_store();
      settings::TrackingHours hours = (*store)->tracking_hours();
      hours.enabled = false;
      (*store)->set_tracking_hours(hours);
    }
    app->listen([this](std::string_view event, const json::Value& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(event), payload);
    });
    loop = std::make_unique<CaptureLoop>(*app, Sources{foreground, idle, session}, [this] { return now; });
  }

  // `seconds` ticks, one a second.
  void tick_for(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      now += 1'000;
      loop->tick();
    }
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

  std::vector<std::string> event_names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    events.clear();
    return out;
  }

  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> main_loop = lib::make_headless_loop();
  ai::AiRuntime ai_runtime;  // outlives the app that may point at it
  lib::AppHandle app;
  platform::FakeForeground foreground;
  platform::FakeIdle idle;
  platform::FakeSession session;
  std::int64_t now = 1'800'000'000'000;
  std::unique_ptr<CaptureLoop> loop;
  std::mutex mutex;
  std::vector<std::pair<std::string, json::Value>> events;
};

TEST_F(CaptureLoopTest, SwitchesSettleAfterTwentySecondsTitlesChangeAtOnce) {
  const std::int64_t t0 = now;
  foreground.set(window("Editor", "a.txt"));
  tick_for(1);
  foreground.set(window("Terminal", "build"));
  tick_for(20);
  EXPECT_EQ(rows().size(), 1u) << "19 s in front does not split the segment";
  tick_for(1);
  // The switch is dated back to when the terminal came to the front.
  EXPECT_EQ(rows(), (std::vector<Row>{{"Editor", "a.txt", "activity", t0 + 1'000, t0 + 2'000},
                                      {"Terminal", "build", "activity", t0 + 2'000, std::nullopt}}));

  foreground.set(window("Terminal", "tests"));
  tick_for(1);
  EXPECT_EQ(rows().back(), (Row{"Terminal", "tests", "activity", now, std::nullopt}));
  EXPECT_EQ(rows()[1].ended_at, now);
}

TEST_F(CaptureLoopTest, ExcludingTheAppInFrontClosesItsSegmentAtOnce) {
  foreground.set(window("Chat", "general"));
  tick_for(2);
  std::string id;
  {
    auto store = app->state().lock_store();
    auto apps = activity::list_apps((*store)->connection);
    ASSERT_EQ(apps->size(), 1u);
    id = (*apps)[0].id;
  }
  auto updated = commands::update_app(*app, {.id = id, .excluded = true});
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_TRUE(updated->excluded);
  ASSERT_TRUE(rows()[0].ended_at);
  tick_for(30);
  EXPECT_EQ(rows().size(), 1u) << "no new segment for an excluded app";

  EXPECT_EQ(commands::update_app(*app, {.id = "nope", .excluded = false}).error(), "Query returned no rows");
}

TEST_F(CaptureLoopTest, AStallLongerThanTenSecondsEndsTheSegmentAfterTheLastTick) {
  struct Case {
    std::int64_t stall_ms;
    bool closed;
  };
  for (const Case c : {Case{15'000, true}, Case{10'000, false}, Case{9'000, false}}) {
    SCOPED_TRACE(c.stall_ms);
    foreground.set(window("Editor", std::to_string(c.stall_ms).c_str()));
    tick_for(3);
    const std::int64_t last = now;
    const std::size_t before = rows().size();
    now += c.stall_ms;
    loop->tick();
    const auto after = rows();
    if (c.closed) {
      ASSERT_EQ(after.size(), before + 1);
      EXPECT_EQ(after[before - 1].ended_at, last + 1'000);
      EXPECT_EQ(after[before].started_at, now) << "a fresh segment from the tick after the stall";
    } else {
      EXPECT_EQ(after.size(), before);
      EXPECT_FALSE(after.back().ended_at);
    }
    foreground.set(std::nullopt);
    ASSERT_TRUE(lib::end_session(*app));
  }
}

TEST_F(CaptureLoopTest, IdleEndsTheActivityWhereTheIdleTimeBegan) {
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE((*store)->set_idle_threshold(60'000));
  }
  foreground.set(window("Editor", "a.txt"));
  tick_for(10);
  const std::int64_t input_stopped = now;
  for (int i = 0; i < 61; ++i) {
    idle.value += 1'000;
    tick_for(1);
  }
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].ended_at, input_stopped);
  EXPECT_EQ(r[1], (Row{"Idle", "No activity", "break", input_stopped, std::nullopt}));
}

TEST_F(CaptureLoopTest, ALockedScreenEndsActivityButNotASession) {
  foreground.set(window("Editor", "a.txt"));
  tick_for(2);
  session.unavailable = true;
  tick_for(1);
  EXPECT_EQ(rows()[0].ended_at, now);
  session.unavailable = false;
  tick_for(1);
  ASSERT_TRUE(lib::begin_session(*app, "focus", std::nullopt));
  session.unavailable = true;
  tick_for(5);
  EXPECT_FALSE(rows().back().ended_at) << "the focus session keeps counting";
  EXPECT_EQ(rows().back().kind, "focus");
}

TEST_F(CaptureLoopTest, TotalsArePublishedEveryThirtySecondsOrAtOnceOnAChange) {
  foreground.set(std::nullopt);
  tick_for(1);
  EXPECT_EQ(event_names(), std::vector<std::string>{"activity-tick"}) << "the first tick always publishes";
  tick_for(29);
  EXPECT_TRUE(event_names().empty());
  tick_for(1);
  EXPECT_EQ(event_names(), std::vector<std::string>{"activity-tick"});
  foreground.set(window("Editor", "a.txt"));
  tick_for(1);
  EXPECT_EQ(event_names(), std::vector<std::string>{"activity-changed"});
  app->state().window_focused = true;
  tick_for(3);
  EXPECT_EQ(event_names(), (std::vector<std::string>{"activity-tick", "activity-tick", "activity-tick"}));
}

TEST_F(CaptureLoopTest, ActivityChangesAndFocusSessionsWakeTheAiWorker) {
  ai::AiRuntime& runtime = ai_runtime;
  app->set_ai_runtime(&runtime);
  foreground.set(window("Editor", "a.txt"));
  tick_for(1);
  ASSERT_TRUE(runtime.wake_pending()) << "a new segment";
  runtime.wait(std::chrono::milliseconds(0), {});
  tick_for(40);
  EXPECT_FALSE(runtime.wake_pending()) << "steady ticks only publish totals";
  for (const bool start : {true, false}) {
    ASSERT_TRUE(start ? lib::begin_session(*app, "focus", std::nullopt) : lib::end_session(*app));
    EXPECT_TRUE(runtime.wake_pending()) << (start ? "focus start" : "focus stop");
    runtime.wait(std::chrono::milliseconds(0), {});
  }
}

TEST_F(CaptureLoopTest, SessionsCloseWhatWasOpenAndRefuseUnknownKinds) {
  foreground.set(window("Editor", "a.txt"));
  tick_for(2);
  EXPECT_EQ(lib::begin_session(*app, "Focus", std::nullopt).error(), "cannot start a session of kind Focus");
  EXPECT_EQ(rows().size(), 1u);
  ASSERT_TRUE(lib::begin_session(*app, "break", std::string("   ")));
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0].ended_at);
  EXPECT_EQ(r[1].app, "Break");
  EXPECT_EQ(r[1].title, "Break");
  {
    auto store = app->state().lock_store();
    EXPECT_FALSE((*store)->current()->label);
    EXPECT_TRUE((*store)->tracking_forced());
  }
  tick_for(30);
  EXPECT_EQ(rows().size(), 2u) << "activity does not split a session";
  ASSERT_TRUE(lib::end_session(*app));
  tick_for(1);
  EXPECT_EQ(rows().back().app, "Editor") << "the next tick opens a fresh activity segment";
}

}  // namespace
}  // namespace capture

namespace capture {
namespace {

TEST_F(CaptureLoopTest, ChangeEventsCarryTodayNotTheWholeHistory) {
  {
    auto store = app->state().lock_store();
    const std::int64_t two_days_ago = now - 2 * 86'400'000;
    ASSERT_TRUE((*store)->open_segment("Old", "last week", "activity", std::nullopt, two_days_ago,
                                       std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE((*store)->close_open_segment(two_days_ago + 60'000));
  }
  foreground.set(window("Editor", "a.txt"));
  tick_for(1);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(events.empty());
  const auto& [name, payload] = events.back();
  ASSERT_EQ(name, "activity-changed");
  ASSERT_EQ(payload["segments"].size(), 1u);
  EXPECT_EQ(payload["segments"][0]["title"], "a.txt");
}

// A family that cannot read at start (its compositor, scripting interface or
// extension not up yet) is opened again every interval on the capture
// thread; nothing is recorded until it reads, everything from that tick on.
TEST_F(CaptureLoopTest, ASourceThatCannotReadAtStartIsOpenedAgainUntilItReads) {
  platform::FakeForeground none;  // answers nothing, as while the family cannot read
  std::vector<std::int64_t> attempts;
  auto desktop = std::make_shared<platform::FakeForeground>();
  auto desktop_session = std::make_unique<platform::FakeSession>();
  platform::FakeSession* family_session = desktop_session.get();
  Reopen reopen{.open = [&]() -> platform::FamilySources {
                  attempts.push_back(now);
                  if (attempts.size() == 1)
                    return {.unavailable_reason = "the scripting interface is not up"};
                  if (attempts.size() == 2) return {.unavailable_reason = "the extension is not enabled"};
                  return {.source = "KWin", .foreground = desktop, .session = std::move(desktop_session)};
                },
                .interval_ms = 30'000};
  loop = std::make_unique<CaptureLoop>(
      *app, Sources{none, idle, session}, [this] { return now; },
      platform::CaptureSourceInfo{.unavailable_reason = "KWin is not up"}, CaptureLoop::DisplayLost{},
      std::move(reopen));
  desktop->set(window("Editor", "a.txt"));
  const auto health = [&] {
    auto store = app->state().lock_store();
    const activity::CaptureStatus status = (*store)->capture_status(now);
    return std::pair(status.capture_source, status.capture_problem);
  };

  const std::int64_t start = now + 1'000;
  tick_for(1);
  EXPECT_EQ(health(), std::pair(std::string(), std::string(kUnavailablePrefix) + "KWin is not up"));
  tick_for(89);
  EXPECT_EQ(attempts, (std::vector<std::int64_t>{start + 30'000, start + 60'000}));
  EXPECT_EQ(health(),
            std::pair(std::string(), std::string(kUnavailablePrefix) + "the extension is not enabled"));
  EXPECT_TRUE(rows().empty());
  (void)event_names();

  tick_for(1);  // the third attempt opens the family and records at once
  EXPECT_EQ(attempts, (std::vector<std::int64_t>{start + 30'000, start + 60'000, start + 90'000}));
  EXPECT_EQ(health(), std::pair(std::string("KWin"), std::string()));
  EXPECT_EQ(event_names(), std::vector<std::string>{"activity-changed"});
  EXPECT_EQ(rows(), (std::vector<Row>{{"Editor", "a.txt", "activity", start + 90'000, std::nullopt}}));

  // The family's own session source now says whether the screen is seen.
  session.unavailable = true;
  tick_for(1);
  EXPECT_FALSE(rows()[0].ended_at);
  family_session->unavailable = true;
  tick_for(1);
  EXPECT_EQ(rows()[0].ended_at, now);
  tick_for(120);
  EXPECT_EQ(attempts.size(), 3u);  // a family that reads is not opened again
}

// Whole-program tests shorten the interval through the environment; anything
// but a positive whole number of milliseconds leaves the real one.
TEST(ReopenInterval, ComesFromTheEnvironmentOnlyAsAPositiveWholeNumber) {
  const struct {
    const char* value;
    std::int64_t interval_ms;
  } cases[] = {
      {nullptr, kReopenIntervalMs}, {"250", 250},
      {"0", kReopenIntervalMs},     {"-5", kReopenIntervalMs},
      {"", kReopenIntervalMs},      {"2s", kReopenIntervalMs},
      {" 250", kReopenIntervalMs},  {"99999999999999999999", kReopenIntervalMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    testing_support::ScopedEnv env("HOURLARK_REOPEN_INTERVAL_MS", c.value);
    EXPECT_EQ(reopen_interval_ms(), c.interval_ms);
  }
}

}  // namespace
}  // namespace capture
