/*
 * Runs requests through rpc::handle_request with a real AppRpcHost, App and store in a temporary
 * directory, and checks the events and stored state that follow. Events arrive on another thread,
 * so run() clears the record, handles the request, waits in delivered() and then returns a copy of
 * what was recorded. Tests that seed or read the store take its lock in a block of their own and
 * let go of it before the next request.
 */
#include "rpc_server/app_rpc_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "activity/clock.h"
#include "breaks/restore.h"
#include "rpc/dispatch.h"
#include "testing/entry_rows.h"
#include "testing/temp_dir.h"
#include "util/local_time.h"

namespace {

namespace op = rpc::op;

// Gives each test a fresh data directory, a headless main loop and a listener that records events
// in order of arrival.
class AppRpcHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the state is opened, so that configuration looked up through this variable lands
    // in the temporary directory and not in the user's own.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string(), *loop);
    app->listen([this](std::string_view event, const json::Value& payload) {
      // The listener runs on the change-event thread while the test's thread reads the list, hence
      // the mutex.
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(event), payload);
    });
  }

  // Runs the request as a socket connection would and answers the events it
  // caused, once the change-event thread has delivered them.
  std::vector<std::pair<std::string, json::Value>> run(rpc::Operation operation, bool* ok = nullptr) {
    {
      // Released before the request runs: held until delivered() returned, it would block the
      // listener, and the flush queued behind that listener could never run.
      std::lock_guard lock(mutex);
      events.clear();
    }
    lib::AppRpcHost host(app);
    auto r = rpc::handle_request(app->state(), &host, app->data_dir(), rpc::Request{2, std::move(operation)});
    if (ok) *ok = r.ok;
    delivered();
    // The returned copy is made before this lock is released.
    std::lock_guard lock(mutex);
    return events;
  }

  // Waits until the change-event thread has run everything posted so far.
  void delivered() {
    std::promise<void> done;
    auto reached = done.get_future();
    // The flush is queued behind the events already posted, so when it runs they have been
    // delivered. Capturing `done` by reference works because the wait below keeps it alive until
    // then.
    app->emit_later("test-flush", [&] { done.set_value(); });
    reached.wait();
  }

  // Members are destroyed in reverse order, so the fixture gives up its app handle before the loop
  // the app refers to and before the directory that holds its data.
  testing_support::TempDir dir;
  std::unique_ptr<lib::MainLoop> loop = lib::make_headless_loop();
  lib::AppHandle app;
  std::mutex mutex;
  std::vector<std::pair<std::string, json::Value>> events;
};

std::vector<std::string> names(const std::vector<std::pair<std::string, json::Value>>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.first);
  return out;
}

TEST_F(AppRpcHostTest, SuccessfulChangesEmitTheirEvent) {
  {
    // The block ends the store lock before run(), since the host's hooks are to be called with no
    // lock of AppState held.
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    testing_support::add_entry((*store)->connection, {.id = "0190aaaa-0000-7000-8000-0000000000ab",
                                                      .started_at = 1000,
                                                      .ended_at = 2000,
                                                      .description = "one"});
  }
  bool ok = false;
  // The entry is named by the end of its id: "00ab" matches the one added above, while "ffff"
  // below matches none, so that request fails and emits nothing.
  auto approved = run(op::EntriesApprove{.entries = {"00ab"}}, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(names(approved), std::vector<std::string>{"entries-changed"});
  EXPECT_TRUE(approved[0].second.is_null());
  EXPECT_TRUE(run(op::EntriesApprove{.entries = {"ffff"}}, &ok).empty());
  EXPECT_FALSE(ok);

  run(op::TimerCreate{.label = "a"});
  run(op::TimerCreate{.label = "c"});
  // "t1" is the stopwatch created first, with label "a", so the list must then read "b", "c".
  auto renamed = run(op::TimerRename{.timer = "t1", .label = "b"});
  ASSERT_EQ(names(renamed), std::vector<std::string>{"timers-changed"});
  // The whole list, not only the renamed stopwatch.
  const auto& list = renamed[0].second;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["label"], "b");
  EXPECT_EQ(list[1]["label"], "c");
  // A stopwatch that was created but not started has no start time.
  EXPECT_TRUE(list[0]["startedAt"].is_null());

  EXPECT_EQ(names(run(op::TrackSet{.enabled = false})), std::vector<std::string>{"activity-changed"});
  // Neither creating a project nor a greeting has a branch in after_request, so both succeed or
  // fail without an event.
  EXPECT_TRUE(run(op::ProjectCreate{.project = {.name = "P", .color = "#000000"}}).empty());
  EXPECT_TRUE(run(op::Hello{}).empty());
}

TEST_F(AppRpcHostTest, SettingsReachTheStore) {
  auto changed = run(op::SettingsSet{.key = "trackingHours.defaultStart", .value = json::Value("06:30")});
  // The comparison covers the order too. after_request has no branch for SettingsSet, so neither
  // event comes from there.
  EXPECT_EQ(names(changed), (std::vector<std::string>{"activity-changed", "settings-changed"}));
  auto store = app->state().lock_store();
  ASSERT_TRUE(store);
  EXPECT_EQ((*store)->tracking_hours().defaultStart, "06:30");
}

TEST_F(AppRpcHostTest, FocusHooksOpenAndCloseASessionAndTheStatusCarriesTheBreakState) {
  bool ok = false;
  // The blanks around the label are there to be trimmed: the title and the label are both expected
  // as "Deep work".
  auto started = run(op::FocusStart{.label = "  Deep work "}, &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(started.empty());
  // Looks at the first event and leaves open whether others follow.
  EXPECT_EQ(started[0].first, "activity-changed");
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->current());
    EXPECT_EQ((*store)->current()->kind, "focus");
    EXPECT_EQ((*store)->current()->app, "Focus");
    EXPECT_EQ((*store)->current()->title, "Deep work");
    EXPECT_EQ((*store)->current()->label, std::optional<std::string>("Deep work"));
  }
  run(op::FocusStop{}, &ok);
  EXPECT_TRUE(ok);
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    EXPECT_FALSE((*store)->current());
  }

  lib::AppRpcHost host(app);
  // Asked before and after restore_runtime: without the break runtime the status is empty, with it
  // the phase starts as "idle".
  EXPECT_FALSE(host.break_status()) << "no break machinery registered";
  ASSERT_TRUE(breaks::restore_runtime(*app, nullptr));
  auto status = host.break_status();
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["phase"], "idle");
  // Opening with review is seen as "open-review"; opening without it emits nothing.
  EXPECT_EQ(names(run(op::AppOpen{.review = true}, &ok)), std::vector<std::string>{"open-review"});
  EXPECT_TRUE(ok);
  EXPECT_TRUE(run(op::AppOpen{.review = false}).empty());
}

// The event is built and delivered after the reply, off the request's path:
// a listener that never returns holds up no request.
TEST_F(AppRpcHostTest, RepliesDoNotWaitForTheirEvents) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the change-event thread at its first event. Until release.set_value(), run() and
  // delivered() would wait for ever, so the loop calls handle_request directly.
  app->listen([released](std::string_view, const json::Value&) { released.wait(); });
  lib::AppRpcHost host(app);
  for (auto operation :
       std::vector<rpc::Operation>{op::TrackSet{.enabled = false}, op::TimerCreate{.label = "a"},
                                   op::SettingsSet{.key = "theme", .value = json::Value("light")}}) {
    auto answered = std::async(std::launch::async, [&] {
      return rpc::handle_request(app->state(), &host, app->data_dir(), rpc::Request{2, operation}).ok;
    });
    // The 30 seconds are a generous limit for a slow machine, not an expected duration.
    ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(answered.get());
  }
  // Must come before delivered(), whose flush waits behind the held listener.
  release.set_value();
  delivered();
}

// "activity-changed" covers today, never the whole history, even when the
// interface last asked for a wider window.
TEST_F(AppRpcHostTest, ActivityEventsCarryToday) {
  const std::int64_t now = activity::now_ms();
  const std::int64_t today = util::local_day_start(now).value();
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    auto& conn = (*store)->connection;
    // Lies from two hours to one hour before today's start, so no part of it touches today.
    testing_support::add_segment(
        conn, {.app = "Yesterday", .started_at = today - 7'200'000, .ended_at = today - 3'600'000});
    // Starts exactly at the day's first millisecond and lasts one, which checks that the start of
    // the day is included.
    testing_support::add_segment(conn, {.app = "Today", .started_at = today, .ended_at = today + 1});
    (*store)->set_summary_since(0);
  }
  auto changed = run(op::TrackSet{.enabled = true});
  ASSERT_EQ(names(changed), std::vector<std::string>{"activity-changed"});
  std::vector<std::string> apps;
  for (const auto& segment : changed[0].second["segments"]) apps.push_back(segment["app"].get<std::string>());
  EXPECT_EQ(apps, std::vector<std::string>{"Today"});
}

TEST_F(AppRpcHostTest, QuitAsksForExitAfterThePause) {
  // Read before quit_app, so the measured time covers the whole delay; a steady clock is not moved
  // by changes to the system time.
  const auto asked = std::chrono::steady_clock::now();
  // The host is a temporary and is gone when the delay ends, so the exit request must not depend
  // on it.
  lib::AppRpcHost(app).quit_app();
  EXPECT_EQ(app->wait_for_exit(), 0);
  // Sets a lower bound alone: a slow machine may take longer than the 200 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(lib::kQuitDelayMs));
}

}  // namespace
