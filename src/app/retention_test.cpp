#include "app/retention.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fmt/format.h>

#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace {

constexpr std::int64_t kNow = 400 * lib::kDayMs + 12'345;
std::int64_t fixed_now() { return kNow; }

class RetentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    auto opened = AppState::open(dir.path() / "data");
    ASSERT_TRUE(opened) << opened.error();
    state = std::move(*opened);
  }

  util::Guarded<activity::ActivityStore>::Guard store() { return std::move(*state->store.lock("poisoned")); }

  std::int64_t count(const char* table) {
    auto s = state->store.lock("poisoned");
    return *(*s)->connection.query_value<std::int64_t>(std::string("SELECT COUNT(*) FROM ") + table);
  }

  void exec(std::string_view sql) {
    auto s = state->store.lock("poisoned");
    auto r = (*s)->connection.exec(sql);
    ASSERT_TRUE(r) << r.error();
  }

  testing_support::TempDir dir;
  std::unique_ptr<AppState> state;
};

TEST_F(RetentionTest, CutoffNeverFallsBeforeTheEpoch) {
  EXPECT_EQ(lib::retention_cutoff(kNow, 0), kNow);
  EXPECT_EQ(lib::retention_cutoff(kNow, 1), kNow - lib::kDayMs);
  EXPECT_EQ(lib::retention_cutoff(lib::kDayMs, 3650), 0);
  EXPECT_EQ(lib::retention_cutoff(0, 1), 0);
}

TEST_F(RetentionTest, DeletesOnlyRawActivityOlderThanTheCutoff) {
  const std::int64_t day = lib::kDayMs;
  const std::int64_t cutoff = kNow - day;
  exec(fmt::format(R"sql(
    INSERT INTO segments (id, app, title, kind, started_at, ended_at) VALUES
      (1, 'A', 'gone', 'activity', {c} - 10, {c} - 1),
      (2, 'A', 'exactly at the cutoff', 'activity', {c} - 10, {c}),
      (3, 'A', 'spans the cutoff', 'activity', {c} - 10, {c} + 10),
      (4, 'A', 'open since long ago', 'activity', 1000, NULL);
    INSERT INTO breaks (id, source, planned_ms, status, created_at, updated_at) VALUES
      ('old', 'interval', 1, 'taken', {c} - 1, 0), ('new', 'interval', 1, 'taken', {c}, 0);
    INSERT INTO daily_rollups (day_epoch, kind, total_ms) VALUES
      ({d} - 1, 'activity', 1), ({d}, 'activity', 1);
    INSERT INTO energy_samples (sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts, impact_level)
      VALUES ({c} - 1, 1, 1, 1, 0.1, 'low'), ({c}, 1, 1, 1, 0.1, 'low');
    INSERT INTO time_entries (id, started_at, ended_at, description, status, source, billable, created_at,
                              updated_at, description_origin)
      VALUES ('e', 1000, 2000, 'kept', 'pending', 'auto', 0, 0, 0, 'template');
  )sql",
                   fmt::arg("c", cutoff), fmt::arg("d", cutoff / day)));

  {
    auto s = store();
    EXPECT_EQ(lib::purge_store(*s, 0, fixed_now), 0u);
  }
  EXPECT_EQ(count("segments"), 4);

  {
    auto s = store();
    auto deleted = lib::purge_store(*s, 1, fixed_now);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, 1u);
  }
  EXPECT_EQ(count("segments"), 3);
  EXPECT_EQ(count("breaks"), 1);
  EXPECT_EQ(count("daily_rollups"), 1);
  EXPECT_EQ(count("energy_samples"), 1);
  EXPECT_EQ(count("time_entries"), 1);
}

// The first sweep over a long history deletes in steps; every step counts.
TEST_F(RetentionTest, ABacklogLargerThanOneStepIsDeletedWhole) {
  exec(R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500)
    INSERT INTO segments (app, title, kind, started_at, ended_at) SELECT 'A', 't', 'activity', i, i + 1 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500)
    INSERT INTO energy_samples (sampled_at, duration_ms, cpu_time_ms, energy_nj, power_watts, impact_level)
      SELECT i, 1, 1, 1, 0.1, 'low' FROM n;
  )sql");
  {
    auto s = store();
    auto deleted = lib::purge_store(*s, 1, fixed_now);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(*deleted, 4500u);
  }
  EXPECT_EQ(count("segments"), 0);
  EXPECT_EQ(count("energy_samples"), 0);
}

TEST_F(RetentionTest, AFailedStepRollsTheSweepBack) {
  exec(std::string(
      "INSERT INTO segments (app, title, kind, started_at, ended_at) VALUES ('A', 't', 'activity', 1, 2);"
      "CREATE TRIGGER refuse BEFORE DELETE ON breaks BEGIN SELECT RAISE(ABORT, 'no'); END;"
      "INSERT INTO breaks (id, source, planned_ms, status, created_at, updated_at)"
      " VALUES ('b', 'interval', 1, 'taken', 1, 0);"));
  {
    auto s = store();
    auto r = lib::purge_store(*s, 1, fixed_now);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no");
    EXPECT_TRUE(s->connection.autocommit());
  }
  EXPECT_EQ(count("segments"), 1);
}

}  // namespace
