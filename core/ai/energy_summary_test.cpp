/*
 * Checks the energy summary on throwaway databases with fixed times and hand-computed figures. One
 * test covers an empty store, a small window and the history listing. The other drives two
 * databases through the same inserts, cuts and reset, one with the daily roll-up from the start
 * and one without it until late, and compares their summaries as JSON.
 */
#include "ai/energy_summary.h"

#include <gtest/gtest.h>

#include "testing/test_db.h"

namespace energy {
namespace {

// Falls at 10:00 UTC, so a window of whole days counted back from it starts inside a day.
constexpr std::int64_t kNow = 1'796'119'200'000;

// The energy is not derived from the power, so callers pass a matching pair: 1 W over the fixed 15
// s is 15 J, or 15e9 nJ.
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
  // Zero days is raised to a one-day window, and with no samples the baseline is 0.05 W.
  auto empty = compute_summary(db.conn(), 0, {}, std::nullopt, kNow);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->window_days, 1u);
  EXPECT_EQ(empty->current_impact, "low");
  EXPECT_EQ(empty->baseline_power_watts, 0.05);
  EXPECT_EQ(empty->impact_description, "Measuring energy impact\u2026");
  EXPECT_EQ(json::dump(to_json(*empty)["currentBatteryPct"]), "null");

  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 30'000, 1.0, false, 15'000'000'000)));
  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 15'000, 3.0, true, 45'000'000'000)));
  // Inserted last but oldest, so the current power of 3 W below shows that newest goes by sample
  // time, not insert order.
  ASSERT_TRUE(insert_sample(db.conn(), sample(kNow - 10 * 86'400'000LL, 9.0, false, 1)));  // outside 7 days
  auto s = compute_summary(db.conn(), 7, PowerState{true, 55.5}, std::nullopt, kNow);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples_count, 2u);
  EXPECT_EQ(s->current_power_watts, 3.0);
  EXPECT_EQ(s->baseline_power_watts, 1.0);
  EXPECT_EQ(s->peak_power_watts, 3.0);
  EXPECT_EQ(s->total_energy_joules, 60.0);
  // The AI sample holds 45 J of the 60 J in the window.
  EXPECT_EQ(s->ai_energy_pct, 75.0);
  EXPECT_EQ(s->total_cpu_time_ms, 200u);
  EXPECT_EQ(s->impact_description, "High (3.00 W) \u00b7 3.0x baseline (1.00 W) \u00b7 On-device AI active");
  EXPECT_TRUE(s->on_battery);
  EXPECT_EQ(s->current_battery_pct, 55.5);

  // Three samples qualify; the limit drops the oldest, and the two kept come back in ascending
  // time.
  auto history = query_history(db.conn(), 0, 2);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  EXPECT_LT((*history)[0].sampled_at, (*history)[1].sampled_at);
  EXPECT_EQ((*history)[1].power_watts, 3.0);
}

// The roll-up answers exactly what reading every sample answers: through
// inserts kept by the trigger, a cut inside a day, a fill of an existing
// history and a reset, for windows whose start falls inside a day.
TEST(EnergySummary, RollUpMatchesReadingEverySample) {
  testing_support::TestDb kept, plain;
  ASSERT_TRUE(ensure_energy_rollup(kept.conn()));
  ASSERT_TRUE(ensure_energy_rollup(kept.conn()));  // a second call changes nothing
  constexpr std::int64_t kDay = 86'400'000;
  const std::int64_t base = kNow - 12 * kDay;
  auto insert_both = [&](std::int64_t at, double watts, bool ai) {
    const auto s = sample(at, watts, ai, static_cast<std::int64_t>(watts * 15e9));
    ASSERT_TRUE(insert_sample(kept.conn(), s));
    ASSERT_TRUE(insert_sample(plain.conn(), s));
  };
  insert_both(-5'000, 7.0, false);  // before 1970: in no window
  insert_both(0, 0.25, false);
  // Steps of about 58 minutes fill nearly twelve days up to kNow, with powers from 0.1 to 4.54 W
  // that reach all three impact levels.
  for (int i = 0; i < 300; ++i) insert_both(base + i * 3'456'789, 0.1 + (i % 13) * 0.37, i % 4 == 0);
  auto expect_same = [&](const char* when) {
    for (const std::int64_t now : {kNow, kNow + 5 * 3'600'000 + 17, kNow + kDay / 2})
      for (const std::uint32_t days : {1u, 3u, 7u, 365u}) {
        auto a = compute_summary(kept.conn(), days, {}, std::nullopt, now);
        auto b = compute_summary(plain.conn(), days, {}, std::nullopt, now);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(json::dump(to_json(*a)), json::dump(to_json(*b))) << when << " days " << days;
      }
  };
  expect_same("after inserts");
  // The cut falls inside a day that keeps later samples, and above its peak.
  const std::int64_t cut = base + 4 * kDay + kDay / 3;
  ASSERT_TRUE(delete_samples_before(kept.conn(), cut));
  ASSERT_TRUE(delete_samples_before(plain.conn(), cut));
  // Lands one second after the cut in the same UTC day, so the trigger must add to the day just
  // trimmed.
  insert_both(cut + 1'000, 0.2, false);
  expect_same("after a cut");
  EXPECT_EQ(
      *kept.conn().query_value<std::int64_t>("SELECT TOTAL(samples) FROM energy_daily"),
      *kept.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM energy_samples WHERE sampled_at >= 0"));

  // A history that existed before the roll-up is summed into it once.
  ASSERT_TRUE(ensure_energy_rollup(plain.conn()));
  // Both databases now have the roll-up, so this compares one kept by its trigger with one filled
  // from existing samples.
  insert_both(kNow - 60'000, 1.5, true);
  expect_same("after filling");

  ASSERT_TRUE(delete_all_samples(kept.conn()));
  ASSERT_TRUE(delete_all_samples(plain.conn()));
  auto empty = compute_summary(kept.conn(), 7, {}, std::nullopt, kNow);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->samples_count, 0u);
  EXPECT_EQ(*kept.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM energy_daily"), 0);
}

}  // namespace
}  // namespace energy
