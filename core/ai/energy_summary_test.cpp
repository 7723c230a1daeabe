#include "ai/energy_summary.h"

#include <gtest/gtest.h>

#include "testing/test_db.h"

namespace energy {
namespace {

constexpr std::int64_t kNow = 1'796'119'200'000;

EnergySample sample(std::int64_t at, double watts, bool ai, std::int64_t nj) {
  EnergySample s;
  s.sampled_at = at;
  s.duration_ms = 15000;
  s.cpu_time_ms = 100;
  s.energy_nj = nj;
  s.power_watts = watts;
  s.impact_level = impact_for(watts);
  s.ai_active = ai;
  return s;
}

TEST(EnergySummary, SummarisesTheWindow) {
  EXPECT_EQ(impact_for(0.49), "low");
  EXPECT_EQ(impact_for(0.5), "medium");
  EXPECT_EQ(impact_for(2), "high");

  testing_support::TestDb db;
  auto empty = compute_summary(db.conn(), 0, {}, std::nullopt, kNow);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->window_days, 1u);
  EXPECT_EQ(empty->current_impact, "low");
  EXPECT_EQ(empty->baseline_power_watts, 0.05);
  EXPECT_EQ(empty->impact_description, "Measuring energy impact\u2026");
  EXPECT_EQ(json::dump(to_json(*empty)["currentBatteryPct"]), "null");

  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 30'000, 1.0, false, 15'000'000'000)));
  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 15'000, 3.0, true, 45'000'000'000)));
  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 10 * 86'400'000LL, 9.0, false, 1)));  // outside 7 days
  auto s = compute_summary(db.conn(), 7, PowerState{true, 55.5}, std::nullopt, kNow);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples_count, 2u);
  EXPECT_EQ(s->current_power_watts, 3.0);
  EXPECT_EQ(s->baseline_power_watts, 1.0);
  EXPECT_EQ(s->peak_power_watts, 3.0);
  EXPECT_EQ(s->total_energy_joules, 60.0);
  EXPECT_EQ(s->ai_energy_pct, 75.0);
  EXPECT_EQ(s->total_cpu_time_ms, 200u);
  EXPECT_EQ(s->impact_description, "High (3.00 W) \u00b7 3.0x baseline (1.00 W) \u00b7 On-device AI active");
  EXPECT_TRUE(s->on_battery);
  EXPECT_EQ(s->current_battery_pct, 55.5);

  auto history = query_history(db.conn(), 0, 2);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  EXPECT_LT((*history)[0].sampled_at, (*history)[1].sampled_at);
  EXPECT_EQ((*history)[1].power_watts, 3.0);
}

}  // namespace
}  // namespace energy
