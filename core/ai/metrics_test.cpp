#include "ai/metrics.h"

#include <gtest/gtest.h>

#include <map>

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

// The rows as the plain query reads them: the newest suggestion per entry and
// field found by a grouped subquery, joined to its entry.
std::vector<MetricsRow> rows_by_plain_query(db::Connection& c, std::int64_t since) {
  auto st = c.query(R"sql(
    WITH latest AS (
      SELECT entry_id, field, MAX(created_at) AS created_at FROM suggestions
      WHERE deleted_at IS NULL AND created_at >= ?1 GROUP BY entry_id, field)
    SELECT s.entry_id, s.confidence, s.raw_confidence, s.engine, s.tier, s.outcome, s.updated_at,
           e.status, e.approved_by
    FROM latest l
    JOIN suggestions s ON s.entry_id = l.entry_id AND s.field = l.field AND s.created_at = l.created_at
    JOIN time_entries e ON e.id = s.entry_id
    WHERE s.deleted_at IS NULL AND e.deleted_at IS NULL ORDER BY s.rowid DESC)sql",
                    since);
  std::vector<MetricsRow> rows;
  while (*st->step()) {
    MetricsRow r;
    r.entry_id = st->get_text(0);
    r.confidence = st->get_double(1);
    if (!st->is_null(2)) r.raw_confidence = st->get_double(2);
    r.engine = st->get_text(3);
    if (!st->is_null(4)) r.tier = st->get_text(4);
    if (!st->is_null(5)) r.outcome = st->get_text(5);
    r.updated_at = st->get_int64(6);
    r.status = st->get_text(7);
    if (!st->is_null(8)) r.approved_by = st->get_text(8);
    rows.push_back(std::move(r));
  }
  return rows;
}

// A mixed history (ties on the newest time, deleted suggestions and
// entries, suggestions older than the window, every engine and outcome):
// the one-pass reading with and without its indexes gives what the plain
// query gives, and the thresholds what counting each percent gives.
TEST(AiMetrics, OnePassMatchesThePlainQuery) {
  testing_support::TestDb db;
  auto& c = db.conn();
  const char* engines[] = {"rules", "fallback", "full"};
  const char* outcomes[] = {"", "accepted", "changed", "rejected", "auto"};
  const char* statuses[] = {"approved", "pending", "approved", "rejected"};
  int n = 0;
  for (int e = 0; e < 40; ++e) {
    const std::string entry = "e" + std::to_string((e * 7) % 40);
    testing_support::add_entry(c, testing_support::entry_row(entry, 1, 2, statuses[e % 4]));
    ASSERT_TRUE(c.execute("UPDATE time_entries SET approved_by = ?2, deleted_at = ?3 WHERE id = ?1", entry,
                          e % 3 ? "auto" : "user",
                          e % 11 == 5 ? std::optional<std::int64_t>(1) : std::nullopt));
    for (int k = 0; k < 1 + e % 4; ++k, ++n) {
      const std::string outcome = outcomes[n % 5];
      ASSERT_TRUE(c.execute(
          "INSERT INTO suggestions (id, entry_id, field, confidence, raw_confidence, engine, tier, outcome, "
          "created_at, updated_at, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
          "s" + std::to_string(n), entry, k % 2 ? "project" : "category", (n * 37 % 101) / 100.0,
          n % 3 ? std::optional<double>((n * 53 % 101) / 100.0) : std::nullopt, engines[n % 3],
          n % 7 == 0 ? std::optional<std::string>("rule") : std::nullopt,
          outcome.empty() ? std::nullopt : std::optional<std::string>(outcome),
          // Every third entry's two category rows tie on the newest time.
          kNow - (e % 3 ? (k / 2) * 3 * kDay : 0) - (e % 2 ? kDay / 2 : 0), kNow - (n % 2) * 2 * kDay,
          n % 9 == 4 ? std::optional<std::int64_t>(1) : std::nullopt));
    }
  }
  auto same_as_plain = [&](const char* label) {
    for (const std::uint32_t days : {1u, 2u, 4u, 365u}) {
      auto fast = load_metrics(c, days, kNow);
      ASSERT_TRUE(fast) << fast.error();
      AiMetrics plain;
      plain.days = days;
      const auto rows = rows_by_plain_query(c, kNow - days * kDay);
      tally_outcomes(plain, rows, std::nullopt, kNow);
      const json::Value a = to_json(*fast), b = to_json(plain);
      for (const char* key : {"entries", "decided", "autoApproved", "accepted", "changed", "rejected",
                              "tiers", "calibration", "thresholds"})
        EXPECT_EQ(a[key], b[key]) << label << " days " << days << " " << key;

      // Each percent counted on its own: entries whose lowest confidence
      // (capped at 0.9 without a curve) reaches it, and the wrong ones.
      std::map<std::string, std::pair<double, bool>> entries;
      for (const auto& r : rows) {
        auto [it, fresh] = entries.try_emplace(r.entry_id, 2.0, false);
        const double conf =
            r.engine == "rules" || !r.raw_confidence ? r.confidence : std::min(*r.raw_confidence, 0.9);
        it->second.first = std::min(it->second.first, conf);
        it->second.second |= r.outcome == "changed" || r.outcome == "rejected";
      }
      for (const auto& t : fast->thresholds) {
        std::uint32_t reached = 0, wrong = 0;
        for (const auto& [id, e] : entries)
          if (e.first >= t.percent / 100.0) {
            ++reached;
            wrong += e.second;
          }
        EXPECT_EQ(t.auto_approved, reached) << label << " " << t.percent;
        EXPECT_EQ(t.wrong, wrong) << label << " " << t.percent;
      }
    }
  };
  same_as_plain("without indexes");
  ASSERT_TRUE(ensure_metrics_indexes(c));
  same_as_plain("with indexes");
}

}  // namespace
}  // namespace ai::metrics
