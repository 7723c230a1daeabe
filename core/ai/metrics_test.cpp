#include "ai/metrics.h"

#include <gtest/gtest.h>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace ai::metrics {
namespace {

constexpr std::int64_t kNow = 1'796'119'200'000;
constexpr std::int64_t kDay = 86'400'000;

TEST(AiMetrics, CountsOutcomesTiersBinsAndThresholds) {
  testing_support::TestDb db;
  auto& c = db.conn();
  using testing_support::add_entry;
  add_entry(c, testing_support::entry_row("e1", 1, 2, "approved"));
  add_entry(c, testing_support::entry_row("e2", 1, 2, "approved"));
  ASSERT_TRUE(c.exec("UPDATE time_entries SET approved_by = 'auto' WHERE id = 'e2'"));
  auto suggest = [&](const char* id, const char* entry, const char* field, double conf,
                     std::optional<double> raw, const char* engine, std::optional<std::string> outcome,
                     std::int64_t updated) {
    ASSERT_TRUE(
        c.execute("INSERT INTO suggestions (id, entry_id, field, confidence, raw_confidence, engine, "
                  "outcome, created_at, "
                  "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                  id, entry, field, conf, raw, engine, outcome, kNow - kDay, updated));
  };
  // e1: category accepted, project rejected. e2: auto-approved an hour ago.
  suggest("s1", "e1", "category", 0.1, 0.1, "fallback", "accepted", kNow - kDay);
  suggest("s2", "e1", "project", 1.0, 0.95, "fallback", "rejected", kNow - kDay);
  suggest("s3", "e2", "category", 1.0, std::nullopt, "rules", "auto", kNow - 3'600'000);
  auto m = load_metrics(c, 1000, kNow);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->days, 365u);
  EXPECT_EQ(m->entries, 2u);
  EXPECT_EQ(m->decided, 2u);
  EXPECT_EQ(m->auto_approved, 1u);
  EXPECT_EQ(m->reviewed, 2u);
  EXPECT_EQ(m->accepted, 1u);
  EXPECT_EQ(m->rejected, 1u);
  EXPECT_EQ(m->tier_personal, 2u);
  EXPECT_EQ(m->tier_rule, 1u);
  EXPECT_EQ(m->samples, 2u);
  ASSERT_EQ(m->bins.size(), 2u);
  EXPECT_DOUBLE_EQ(m->bins[0].lo, 0.1);  // 0.1 falls in 0.1..0.2
  EXPECT_DOUBLE_EQ(m->bins[1].lo, 0.9);  // 1.0 falls in 0.9..1.0
  // Without a curve e1 counts as min(0.1, min(0.95, 0.9)) = 0.1; e2 keeps 1.0.
  ASSERT_EQ(m->thresholds.size(), 51u);
  EXPECT_EQ(m->thresholds[0].auto_approved, 1u);
  EXPECT_EQ(m->thresholds[50].auto_approved, 1u);
  EXPECT_EQ(m->thresholds[50].wrong, 0u);

  const json::Value v = to_json(*m);
  EXPECT_FALSE(v.contains("learningSince"));
  EXPECT_FALSE(v["calibration"].contains("curve"));
  EXPECT_EQ(v["models"]["retrainAfter"], 20);
  EXPECT_EQ(load_metrics(c, 0, kNow)->days, 1u);
}

}  // namespace
}  // namespace ai::metrics
