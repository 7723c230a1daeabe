#include "state/app_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "activity/kv_settings.h"
#include "activity/migrations.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every test gets its own configuration directory through XDG_CONFIG_HOME.
class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", root.file("config").c_str(), 1); }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  fs::path data_dir() const { return root.path() / "home" / "Library" / "data"; }
  fs::path config_dir() const { return root.path() / "config" / "hourlark"; }

  std::unique_ptr<AppState> open() {
    auto state = AppState::open(data_dir());
    EXPECT_TRUE(state) << state.error();
    return state ? std::move(*state) : nullptr;
  }

  std::int64_t count(AppState& state, const char* sql) {
    auto reader = state.lock_reader();
    return (*reader)->query_value<std::int64_t>(sql).value();
  }

  testing_support::TempDir root;
};

TEST_F(AppStateTest, FreshDirectoryGetsAPrivateDataDirAndTheWholeSchema) {
  auto state = open();
  ASSERT_TRUE(state);
  struct stat st {};
  ASSERT_EQ(stat(data_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(data_dir() / "activity.db"));
  EXPECT_EQ(count(*state, "PRAGMA user_version"), 10);
  EXPECT_EQ(count(*state, "SELECT COUNT(*) FROM categories"), 11);
  EXPECT_EQ(count(*state, "SELECT COUNT(*) FROM timers"), 0);
  {
    auto reader = state->lock_reader();
    EXPECT_EQ((*reader)->query_value<std::string>("PRAGMA journal_mode").value(), "wal");
  }
  EXPECT_TRUE(state->window_focused.load());
  auto store = state->lock_store();
  ASSERT_TRUE(store);
  EXPECT_FALSE((*store)->current());
  EXPECT_TRUE((*store)->capture_enabled());
  EXPECT_EQ((*store)->idle_threshold_ms(), 300000u);
  EXPECT_FALSE(fs::exists(config_dir() / "settings.json")) << "a missing settings file is not written";
  EXPECT_TRUE(fs::is_directory(config_dir()));
}

TEST_F(AppStateTest, ReopeningMigratesNothingAndClosesCrashLeftovers) {
  {
    auto state = open();
    ASSERT_TRUE(state);
    auto store = state->lock_store();
    ASSERT_TRUE((*store)->open_segment("Editor", "main.cpp", "activity", std::nullopt, 5000, std::nullopt,
                                       std::nullopt, std::nullopt));
    ASSERT_TRUE(activity::write_setting((*store)->connection, "capture_enabled", "false"));
    ASSERT_TRUE(activity::write_setting((*store)->connection, "idle_threshold_ms", "+120000"));
    // The process dies here: the segment's row stays open.
  }
  auto state = open();
  ASSERT_TRUE(state);
  EXPECT_EQ(count(*state, "SELECT COUNT(*) FROM categories"), 11);
  EXPECT_EQ(count(*state, "SELECT ended_at FROM segments"), 5000);
  auto store = state->lock_store();
  EXPECT_FALSE((*store)->capture_enabled());
  EXPECT_EQ((*store)->idle_threshold_ms(), 120000u);
}

TEST_F(AppStateTest, NewerSchemaOpensUnchanged) {
  {
    auto state = open();
    ASSERT_TRUE(state);
    auto store = state->lock_store();
    ASSERT_TRUE((*store)->connection.exec("PRAGMA user_version = 11; DELETE FROM categories;"));
  }
  auto state = open();
  ASSERT_TRUE(state);
  EXPECT_EQ(count(*state, "PRAGMA user_version"), 11);
  EXPECT_EQ(count(*state, "SELECT COUNT(*) FROM categories"), 0);
}

TEST_F(AppStateTest, SettingsFileGivesTheStoreItsTrackingHours) {
  settings::Settings saved;
  saved.trackingHours.defaultStart = "08:30";
  saved.trackingHours.defaultEnd = "16:00";
  saved.trackingHours.perDay = true;
  saved.trackingHours.sunday.enabled = false;
  fs::create_directories(config_dir());
  std::ofstream(config_dir() / "settings.json") << saved.to_json();

  auto state = open();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->settings().trackingHours, saved.trackingHours);
  auto store = state->lock_store();
  EXPECT_EQ((*store)->tracking_hours(), saved.trackingHours);
}

TEST_F(AppStateTest, UnreadableSettingsAreMovedAsideAndDefaultsApply) {
  fs::create_directories(config_dir());
  std::ofstream(config_dir() / "settings.json") << "{";
  auto state = open();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->settings(), settings::Settings{});
  EXPECT_FALSE(fs::exists(config_dir() / "settings.json"));
  int aside = 0;
  for (const auto& entry : fs::directory_iterator(config_dir())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("settings.corrupt-")) ++aside;
  }
  EXPECT_EQ(aside, 1);
}

TEST_F(AppStateTest, PoisonedSettingsLockGivesDefaults) {
  settings::Settings saved;
  saved.weeklyTargetHours = 30;
  fs::create_directories(config_dir());
  std::ofstream(config_dir() / "settings.json") << saved.to_json();
  auto state = open();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->settings().weeklyTargetHours, 30);
  try {
    auto guard = state->settings_file.lock(kLockPoisoned);
    throw std::runtime_error("a thread fails while holding the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(state->settings(), settings::Settings{});
  // The other locks stay usable.
  EXPECT_TRUE(state->lock_store());
  EXPECT_TRUE(state->lock_reader());
}

TEST_F(AppStateTest, PoisonedStoreLockAnswersItsText) {
  auto state = open();
  ASSERT_TRUE(state);
  try {
    auto guard = state->lock_store();
    throw std::runtime_error("capture tick failed");
  } catch (const std::runtime_error&) {
  }
  auto store = state->lock_store();
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "activity store lock poisoned");
}

TEST_F(AppStateTest, DataDirThatCannotBeCreatedFailsWithItsMessage) {
  std::ofstream(root.file("plain-file")) << "x";
  auto under_file = AppState::open(root.path() / "plain-file" / "data");
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error(), "could not create data dir: Not a directory (os error 20)");

  auto is_file = AppState::open(root.path() / "plain-file");
  ASSERT_FALSE(is_file);
  EXPECT_EQ(is_file.error(),
            "The data folder " + root.file("plain-file") +
                " is not safe to use: it is not a folder. It must be a folder of your own that "
                "no one else can write to.");
}

TEST_F(AppStateTest, StopwatchesWorkOnTheirOwnConnection) {
  auto state = open();
  ASSERT_TRUE(state);
  auto timers = state->timers.lock(kLockPoisoned);
  ASSERT_TRUE(timers);
  auto created = activity::create_timer(**timers, "Support");
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(created->front().id, "t1");
  EXPECT_GT((*timers)->base_ms, 0);
  // The store's connection sees the stopwatch and its counter.
  auto store = state->lock_store();
  EXPECT_EQ((*store)->read_setting("timer_next_id"), "2");
}

}  // namespace
