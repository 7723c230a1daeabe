/*
 * Runs the break commands against an App built over a temporary directory, with a headless loop
 * and a fake chime, and checks their replies, the rows in `breaks`, the stopwatches and the
 * emitted events. SetUp points the configuration at that directory and calls open(), which loads
 * the state, restores the break runtime and starts collecting events. The tests then call commands
 * directly and look at the results through the fixture's helpers. Those helpers take the same
 * locks as the app, so a test must not hold the store lock while calling rows().
 */
#include "breaks/break_actions.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include "app/main_loop.h"

#include <mutex>
#include <string>
#include <vector>

#include "breaks/break_commands.h"
#include "breaks/restore.h"
#include "breaks/shared.h"
#include "platform/fake_desktop.h"
#include "testing/temp_dir.h"

namespace breaks {
namespace {

// One row of `breaks`. The fields stand in the order of the SELECT in rows(), which fills them by
// position, so both must change together.
struct BreakRow {
  std::string source;
  std::string status;
  std::optional<std::int64_t> due_at;
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> ended_at;
  std::optional<std::int64_t> segment_id;
};

// Break commands and their actions over a real activity.db, with the events
// the windows would receive.
class BreakActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before open(), so a settings lookup that follows the XDG convention lands in the
    // temporary directory and not in the user's own configuration.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    open();
  }

  // Kept apart from SetUp so that a test can start a second app over the same data files.
  void open() {
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *loop);
    auto chime = std::make_unique<platform::FakeChime>();
    // The plain pointer is taken before ownership moves into the runtime. A second open() points
    // it at the new app's chime.
    played = chime.get();
    ASSERT_TRUE(restore_runtime(*app, std::move(chime)));
    app->listen([this](std::string_view event, const json::Value& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(event), payload);
    });
  }

  // Starts from the current settings and changes one field, so the rest keep their values.
  // Commands read the settings on each call, so the next one already sees the change.
  void set_break_settings(bool pause_stopwatches) {
    auto file = app->state().settings_file.lock(kLockPoisoned);
    settings::Settings s = (*file)->current();
    s.breaks.pauseStopwatches = pause_stopwatches;
    ASSERT_TRUE((*file)->save(s));
  }

  // Runs `f` with the timers locked and returns a copy of the list, which stays usable after the
  // lock is gone.
  activity::TimerList timers(const std::function<db::Result<activity::TimerList>(activity::TimerStore&)>& f) {
    auto t = app->state().timers.lock(kLockPoisoned);
    auto list = f(**t);
    EXPECT_TRUE(list) << list.error();
    return *list;
  }

  std::vector<BreakRow> rows() {
    auto store = app->state().lock_store();
    auto st = (*store)->connection.query(
        "SELECT source, status, due_at, started_at, ended_at, segment_id FROM breaks ORDER BY created_at, "
        "id");
    std::vector<BreakRow> out;
    while (*st->step()) {
      out.push_back({st->get<std::string>(0), st->get<std::string>(1),
                     st->get<std::optional<std::int64_t>>(2), st->get<std::optional<std::int64_t>>(3),
                     st->get<std::optional<std::int64_t>>(4), st->get<std::optional<std::int64_t>>(5)});
    }
    return out;
  }

  // Returns the names collected so far and empties the list, so each call covers only what
  // happened since the previous one.
  std::vector<std::string> event_names() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.first);
    events.clear();
    return out;
  }

  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> loop = lib::make_headless_loop();
  lib::AppHandle app;
  platform::FakeChime* played = nullptr;
  std::mutex mutex;
  std::vector<std::pair<std::string, json::Value>> events;
};

// Covers the whole cycle of a manual break. "t2" is started before "t1", yet "Write" is expected
// ahead of "Read": the pause order follows the stopwatch list, not the start times.
TEST_F(BreakActionsTest, AManualBreakPausesRunningStopwatchesAndResumesThemInOrder) {
  set_break_settings(true);
  timers([](auto& t) { return activity::create_timer(t, "Write"); });
  timers([](auto& t) { return activity::create_timer(t, "Read"); });
  timers([](auto& t) { return activity::create_timer(t, "Idle one"); });
  timers([](auto& t) { return activity::start_timer(t, "t2"); });
  timers([](auto& t) { return activity::start_timer(t, "t1"); });
  // Drops the events from creating and starting the stopwatches, so the count below covers only
  // the pauses.
  event_names();

  auto started = commands::start_break(*app);
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(started->phase, BreakPhase::OnBreak);
  EXPECT_EQ(started->current->paused_timers, (std::vector<std::string>{"Write", "Read"}));
  auto running = timers(activity::list_timers);
  EXPECT_FALSE(running[0].running());
  EXPECT_FALSE(running[1].running());
  const auto names = event_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "timers-changed"), 2) << "one event per paused stopwatch";
  EXPECT_EQ(names.back(), "break-state-changed");

  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].source, "manual");
  EXPECT_EQ(r[0].status, "taken");
  EXPECT_FALSE(r[0].due_at);
  EXPECT_FALSE(r[0].ended_at);
  {
    // The inner scope releases the store lock before rows() takes it again further down.
    auto store = app->state().lock_store();
    ASSERT_TRUE((*store)->current());
    EXPECT_EQ((*store)->current()->kind, "break");
    EXPECT_EQ(r[0].segment_id, (*store)->current()->id);
  }

  EXPECT_EQ(commands::start_break(*app)->current, started->current) << "a second start changes nothing";
  EXPECT_EQ(rows().size(), 1u);

  auto ended = commands::end_break(*app);
  ASSERT_TRUE(ended);
  // An ended break is reported as Over, not Idle, because the runtime keeps the finished break for
  // a while to show it.
  EXPECT_EQ(ended->phase, BreakPhase::Over);
  EXPECT_EQ(ended->current->resumed_timers, (std::vector<std::string>{"Write", "Read"}));
  running = timers(activity::list_timers);
  EXPECT_TRUE(running[0].running());
  EXPECT_TRUE(running[1].running());
  // This stopwatch was not running when the break began, so it is not among those to resume.
  EXPECT_FALSE(running[2].running());
  EXPECT_TRUE(rows()[0].ended_at);
  auto store = app->state().lock_store();
  EXPECT_FALSE((*store)->current()) << "the break session ended";
}

TEST_F(BreakActionsTest, QuittingDuringABreakEndsItsRowAndLeavesPausedStopwatchesPaused) {
  set_break_settings(true);
  timers([](auto& t) { return activity::create_timer(t, "Write"); });
  timers([](auto& t) { return activity::start_timer(t, "t1"); });
  ASSERT_TRUE(commands::start_break(*app));
  EXPECT_FALSE(timers(activity::list_timers)[0].running());

  finish_at_exit(*app);
  EXPECT_TRUE(rows()[0].ended_at);
  EXPECT_FALSE(timers(activity::list_timers)[0].running()) << "nobody is at work to time";
  EXPECT_EQ(build_break_state(*app)->phase, BreakPhase::Over);
}

TEST_F(BreakActionsTest, ARestartAfterACrashGivesTheOpenBreakRowItsEnd) {
  ASSERT_TRUE(commands::start_break(*app));
  ASSERT_FALSE(rows()[0].ended_at);
  // The process dies without its exit step; the next start reopens the files.
  app.reset();
  // The directory outlives the first app, so this start finds a row without an end and has to
  // close it.
  open();
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(r[0].ended_at);
  EXPECT_GE(*r[0].ended_at, *r[0].started_at);
}

TEST_F(BreakActionsTest, CommandsCheckTheirArgumentsAndListBreaks) {
  // The minutes are refused before the runtime is touched.
  EXPECT_EQ(commands::snooze_break(*app, 7).error(), "cannot snooze for 7 minutes");
  EXPECT_EQ(commands::skip_break(*app)->phase, BreakPhase::Idle) << "nothing to skip";
  EXPECT_TRUE(rows().empty());

  ASSERT_TRUE(commands::pause_break_reminders(*app, std::nullopt));
  {
    auto store = app->state().lock_store();
    // A missing end time is stored as "0", not as an absent setting.
    EXPECT_EQ((*store)->read_setting("breaks_paused_until"), std::optional<std::string>("0"));
  }
  // This time lies in the year 2096. It has to be in the future, since the state leaves out a
  // pause that has run out.
  auto paused = commands::pause_break_reminders(*app, 4'000'000'000'000);
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->paused_until, 4'000'000'000'000u);

  ASSERT_TRUE(commands::start_break(*app));
  ASSERT_TRUE(commands::end_break(*app));
  auto listed = commands::list_breaks(*app, 0, 4'000'000'000'000);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  const json::Value& row = (*listed)[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : row.items()) keys.push_back(k);
  // The expected order is the one in which list_breaks sets the keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "source", "scheduleId", "dueAt", "plannedMs", "status",
                                            "snoozes", "startedAt", "endedAt", "segmentId"}));
  EXPECT_TRUE(row["scheduleId"].is_null());

  commands::preview_break_chime(*app);
  // A count of exactly one also shows that starting and ending the break above played nothing.
  EXPECT_EQ(played->played.load(), 1) << "plays even with the chime setting off";
}

}  // namespace
}  // namespace breaks
