#include "rpc_server/app_rpc_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "breaks/restore.h"
#include "rpc/dispatch.h"
#include "testing/entry_rows.h"
#include "testing/temp_dir.h"

namespace {

namespace op = rpc::op;

class AppRpcHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto state = AppState::open(dir.path() / "data");
    ASSERT_TRUE(state) << state.error();
    app = std::make_shared<lib::App>(std::move(*state), (dir.path() / "data").string());
    app->listen([this](std::string_view event, const json::Value& payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(std::string(event), payload);
    });
  }

  // Runs the request as a socket connection would and answers the events
  // emitted before the reply was ready.
  std::vector<std::pair<std::string, json::Value>> run(rpc::Operation operation, bool* ok = nullptr) {
    {
      std::lock_guard lock(mutex);
      events.clear();
    }
    lib::AppRpcHost host(app);
    auto r = rpc::handle_request(app->state(), &host, app->data_dir(), rpc::Request{2, std::move(operation)});
    if (ok) *ok = r.ok;
    std::lock_guard lock(mutex);
    return events;
  }

  testing_support::TempDir dir;
  lib::AppHandle app;
  std::mutex mutex;
  std::vector<std::pair<std::string, json::Value>> events;
};

std::vector<std::string> names(const std::vector<std::pair<std::string, json::Value>>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.first);
  return out;
}

TEST_F(AppRpcHostTest, SuccessfulChangesEmitTheirEventBeforeTheReply) {
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    testing_support::add_entry((*store)->connection, {.id = "0190aaaa-0000-7000-8000-0000000000ab",
                                                      .started_at = 1000,
                                                      .ended_at = 2000,
                                                      .description = "one"});
  }
  bool ok = false;
  auto approved = run(op::EntriesApprove{.entries = {"00ab"}}, &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(names(approved), std::vector<std::string>{"entries-changed"});
  EXPECT_TRUE(approved[0].second.is_null());
  EXPECT_TRUE(run(op::EntriesApprove{.entries = {"ffff"}}, &ok).empty());
  EXPECT_FALSE(ok);

  run(op::TimerCreate{.label = "a"});
  run(op::TimerCreate{.label = "c"});
  auto renamed = run(op::TimerRename{.timer = "t1", .label = "b"});
  ASSERT_EQ(names(renamed), std::vector<std::string>{"timers-changed"});
  // The whole list, not only the renamed stopwatch.
  const auto& list = renamed[0].second;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["label"], "b");
  EXPECT_EQ(list[1]["label"], "c");
  EXPECT_TRUE(list[0]["startedAt"].is_null());

  EXPECT_EQ(names(run(op::TrackSet{.enabled = false})), std::vector<std::string>{"activity-changed"});
  EXPECT_TRUE(run(op::ProjectCreate{.project = {.name = "P", .color = "#000000"}}).empty());
  EXPECT_TRUE(run(op::Hello{}).empty());
}

TEST_F(AppRpcHostTest, SettingsReachTheStore) {
  auto changed = run(op::SettingsSet{.key = "trackingHours.defaultStart", .value = json::Value("06:30")});
  EXPECT_EQ(names(changed), (std::vector<std::string>{"settings-changed", "activity-changed"}));
  auto store = app->state().lock_store();
  ASSERT_TRUE(store);
  EXPECT_EQ((*store)->tracking_hours.defaultStart, "06:30");
}

TEST_F(AppRpcHostTest, FocusHooksOpenAndCloseASessionAndTheStatusCarriesTheBreakState) {
  bool ok = false;
  auto started = run(op::FocusStart{.label = "  Deep work "}, &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started[0].first, "activity-changed");
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    ASSERT_TRUE((*store)->current);
    EXPECT_EQ((*store)->current->kind, "focus");
    EXPECT_EQ((*store)->current->app, "Focus");
    EXPECT_EQ((*store)->current->title, "Deep work");
    EXPECT_EQ((*store)->current->label, std::optional<std::string>("Deep work"));
  }
  run(op::FocusStop{}, &ok);
  EXPECT_TRUE(ok);
  {
    auto store = app->state().lock_store();
    ASSERT_TRUE(store);
    EXPECT_FALSE((*store)->current);
  }

  lib::AppRpcHost host(app);
  EXPECT_FALSE(host.break_status()) << "no break machinery registered";
  ASSERT_TRUE(breaks::restore_runtime(*app, nullptr));
  auto status = host.break_status();
  ASSERT_TRUE(status);
  EXPECT_EQ((*status)["phase"], "idle");
  run(op::AppOpen{.review = true}, &ok);
  EXPECT_TRUE(ok);
}

TEST_F(AppRpcHostTest, QuitAsksForExitAfterThePause) {
  const auto asked = std::chrono::steady_clock::now();
  lib::AppRpcHost(app).quit_app();
  EXPECT_EQ(app->wait_for_exit(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(lib::kQuitDelayMs));
}

}  // namespace
