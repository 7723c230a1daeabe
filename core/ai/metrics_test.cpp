/*
 * Checks the metrics against results reached another way: first against numbers worked out by
 * hand, then against a slow recomputation, and last the count of new labels against a plain SQL
 * count. In the second test rows_by_plain_query picks the rows, plain_metrics tallies them entry
 * by entry, and the JSON of the result is compared with that of load_metrics over several windows.
 * The tests that compare repeat the comparison after each change to the database, so the order of
 * their steps matters: an index, a curve or an edited row stays in place for what follows. Each
 * test opens its own database.
 */
#include "ai/metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "ai/embeddings.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace ai::metrics {
namespace {

// Passed as now_ms in place of a real clock, so that rows placed exactly on the edge of a window
// or exactly one day old fall on the same side in each run.
constexpr std::int64_t kNow = 1'796'119'200'000;
constexpr std::int64_t kDay = 86'400'000;

TEST(AiMetrics, CountsOutcomesTiersBinsAndThresholds) {
  testing_support::TestDb db;
  auto& c = db.conn();
  using testing_support::add_entry;
  add_entry(c, testing_support::entry_row("e1", 1, 2, "approved"));
  add_entry(c, testing_support::entry_row("e2", 1, 2, "approved"));
  ASSERT_TRUE(c.exec("UPDATE time_entries SET approved_by = 'auto' WHERE id = 'e2'"));
  // Rows from this helper are all created one day before kNow and leave the tier column null, so
  // the tier has to come from the engine. The update time is a parameter because it decides
  // whether an automatic acceptance is old enough to be a sample.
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
  // The two scores go different ways: the bins use the stored confidence 1.0, while the entry's
  // threshold score uses the raw 0.95, capped to 0.9 as there is no curve.
  suggest("s2", "e1", "project", 1.0, 0.95, "fallback", "rejected", kNow - kDay);
  // A rules row never becomes a calibration sample, whatever its age, and its stored confidence
  // goes into the threshold score uncalibrated.
  suggest("s3", "e2", "category", 1.0, std::nullopt, "rules", "auto", kNow - 3'600'000);
  // 1000 days is above the limit, so the window is cut to 365.
  auto m = load_metrics(c, 1000, kNow);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->days, 365u);
  EXPECT_EQ(m->entries, 2u);
  EXPECT_EQ(m->decided, 2u);
  EXPECT_EQ(m->auto_approved, 1u);
  // Reviewed is accepted plus changed plus rejected, here 1 + 0 + 1; the automatic outcome of s3
  // is not part of it.
  EXPECT_EQ(m->reviewed, 2u);
  EXPECT_EQ(m->accepted, 1u);
  EXPECT_EQ(m->rejected, 1u);
  EXPECT_EQ(m->tier_personal, 2u);
  EXPECT_EQ(m->tier_rule, 1u);
  EXPECT_EQ(m->samples, 2u);
  // Empty bins are left out, so the two samples give two bins and the index into the vector is not
  // the bin number.
  ASSERT_EQ(m->bins.size(), 2u);
  EXPECT_DOUBLE_EQ(m->bins[0].lo, 0.1);  // 0.1 falls in 0.1..0.2
  EXPECT_DOUBLE_EQ(m->bins[1].lo, 0.9);  // 1.0 falls in 0.9..1.0
  // Without a curve e1 counts as min(0.1, min(0.95, 0.9)) = 0.1; e2 keeps 1.0.
  ASSERT_EQ(m->thresholds.size(), 51u);
  // Index i stands for percent 50 + i. Only e2 with 1.0 reaches 50, and it still reaches 100
  // because the comparison is inclusive. The rejected project makes e1 wrong, but at 0.1 it
  // reaches no percent, so the wrong count stays 0.
  EXPECT_EQ(m->thresholds[0].auto_approved, 1u);
  EXPECT_EQ(m->thresholds[50].auto_approved, 1u);
  EXPECT_EQ(m->thresholds[50].wrong, 0u);

  const json::Value v = to_json(*m);
  // Optional values that are unset must be missing from the JSON rather than appear as null or 0.
  EXPECT_FALSE(v.contains("learningSince"));
  EXPECT_FALSE(v["calibration"].contains("curve"));
  EXPECT_EQ(v["models"]["retrainAfter"], 20);
  EXPECT_EQ(load_metrics(c, 0, kNow)->days, 1u);
}

// The rows as the plain query reads them: the newest suggestion per entry and
// field found by a grouped subquery, joined to its entry; entries in id order.
std::vector<MetricsRow> rows_by_plain_query(db::Connection& c, std::int64_t since) {
  // The join on the newest time returns every row that shares it, as the tally expects. The outer
  // check of s.deleted_at is needed although the subquery has one too: a deleted row may share its
  // time with the live newest row and would otherwise join in.
  auto st = c.query(R"sql(
    WITH latest AS (
      SELECT entry_id, field, MAX(created_at) AS created_at FROM suggestions
      WHERE deleted_at IS NULL AND created_at >= ?1 GROUP BY entry_id, field)
    SELECT s.entry_id, s.confidence, s.raw_confidence, s.engine, s.tier, s.outcome, s.updated_at,
           e.status, e.approved_by
    FROM latest l
    JOIN suggestions s ON s.entry_id = l.entry_id AND s.field = l.field AND s.created_at = l.created_at
    JOIN time_entries e ON e.id = s.entry_id
    WHERE s.deleted_at IS NULL AND e.deleted_at IS NULL ORDER BY s.entry_id, s.field, s.confidence)sql",
                    since);
  std::vector<MetricsRow> rows;
  while (*st->step()) {
    MetricsRow r;
    r.entry_id = st->get_text(0);
    r.confidence = st->get_double(1);
    // A null must stay an empty optional: a raw score of 0 would replace the stored confidence,
    // and an empty tier or outcome text would count as a word of its own.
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

// The metrics worked out the plain way: every entry gathered in a map, every
// bin and every percent counted on its own, the stored parts read directly.
AiMetrics plain_metrics(db::Connection& c, std::uint32_t days, std::int64_t now) {
  AiMetrics m;
  m.days = days == 0 ? 1 : std::min(days, 365u);
  const auto rows = rows_by_plain_query(c, std::max<std::int64_t>(now - m.days * kDay, 0));
  m.curve = *store::load_calibrator(c);
  // The confidence starts at infinity so that the first row's score replaces it in the minimum.
  struct Entry {
    bool approved = false, auto_approved = false, rejected = false, wrong = false;
    double confidence = std::numeric_limits<double>::infinity();
  };
  std::map<std::string, Entry> entries;
  double sum[10] = {};
  std::uint32_t count[10] = {}, kept[10] = {};
  for (const auto& r : rows) {
    Entry& e = entries[r.entry_id];
    e.approved = r.status == "approved";
    e.auto_approved = e.approved && (r.approved_by == "auto" || r.approved_by == "rule");
    // One rejected or changed field marks the whole entry, and later rows cannot clear it.
    e.rejected |= r.outcome == "rejected";
    e.wrong |= r.outcome == "rejected" || r.outcome == "changed";
    double conf = r.confidence;
    // Raw 0.95 without a curve becomes 0.9 and raw 0.3 stays 0.3; rules rows and rows without a
    // raw score keep the stored confidence.
    if (r.engine != "rules" && r.raw_confidence)
      conf = m.curve ? m.curve->apply(*r.raw_confidence) : std::min(*r.raw_confidence, 0.9);
    // The weakest field decides for the entry: 0.95 for the category and 0.6 for the project count
    // as 0.6, which reaches 60 percent but not 61.
    e.confidence = std::min(e.confidence, conf);

    m.accepted += r.outcome == "accepted";
    m.changed += r.outcome == "changed";
    m.rejected += r.outcome == "rejected";
    const std::string tier = r.tier.value_or(r.engine == "rules"      ? "rule"
                                             : r.engine == "fallback" ? "personal"
                                                                      : "model");
    // Any other stored word, such as the "high" used below, counts as the model tier.
    ++(tier == "rule" ? m.tier_rule : tier == "personal" ? m.tier_personal : m.tier_model);

    if (r.engine == "rules" || !r.outcome) continue;
    // The comparison is strict, so an automatic acceptance updated exactly one day ago is already
    // a sample and one a millisecond younger is not. This has to agree with the <= in Tally::add.
    const bool young_auto = r.outcome == "auto" && r.updated_at > now - kDay;
    if (young_auto || !(r.outcome == "accepted" || r.outcome == "changed" || r.outcome == "rejected" ||
                        r.outcome == "auto"))
      continue;
    const double clamped = std::clamp(r.confidence, 0.0, 1.0);
    // The minimum puts a confidence of 1.0, which would give bin 10, into the last bin.
    const int bin = std::min(static_cast<int>(clamped * 10), 9);
    sum[bin] += clamped;
    ++count[bin];
    kept[bin] += r.outcome == "accepted" || r.outcome == "auto";
    ++m.samples;
  }
  m.reviewed = m.accepted + m.changed + m.rejected;
  m.entries = static_cast<std::uint32_t>(entries.size());
  for (const auto& [id, e] : entries) {
    m.decided += e.approved || e.rejected;
    m.auto_approved += e.auto_approved;
  }
  double gap = 0;
  for (int i = 0; i < 10; ++i) {
    if (count[i] == 0) continue;
    m.bins.push_back(
        {i / 10.0, (i + 1) / 10.0, count[i], sum[i] / count[i], static_cast<double>(kept[i]) / count[i]});
    // Each bin's gap weighs by its samples. In the first test the gaps are 0.9 (predicted 0.1,
    // actual 1) and 1.0 (predicted 1, actual 0), so the error is 1.9 / 2 = 0.95. With no samples
    // it stays unset, which avoids a division by zero.
    gap += count[i] * std::abs(m.bins.back().predicted - m.bins.back().actual);
  }
  if (m.samples > 0) m.expected_error = gap / m.samples;
  // Each percent is compared afresh with p / 100.0, the same division as in
  // highest_percent_reached, so scores that equal a hundredth land on the same side in both.
  for (std::uint32_t p = 50; p <= 100; ++p) {
    ThresholdPoint t{p, 0, 0};
    for (const auto& [id, e] : entries)
      if (e.confidence >= p / 100.0) {
        ++t.auto_approved;
        t.wrong += e.wrong;
      }
    m.thresholds.push_back(t);
  }
  m.calibration_history = *store::recent_model_artifacts(c, store::kKindCalibration);
  m.category_models = *store::recent_model_artifacts(c, store::kKindCategory);
  m.project_models = *store::recent_model_artifacts(c, store::kKindProject);
  if (auto last = *store::latest_training_time(c, store::kKindCategory))
    m.new_labels = *store::count_labelled_embeddings_since(c, *last);
  if (const std::int64_t reset = *store::learning_reset_at(c); reset != 0) m.learning_since = reset;
  return m;
}

// A mixed history (ties on the newest time, deleted suggestions and
// entries, suggestions older than the window, every engine, tier and
// outcome, confidences over the whole range): the metrics, with and without
// their indexes and with and without a calibration curve, are exactly what
// the plain way gives, and so are the tallies of the row helper.
TEST(AiMetrics, OnePassMatchesThePlainComputation) {
  testing_support::TestDb db;
  auto& c = db.conn();
  const char* engines[] = {"rules", "fallback", "full"};
  // The empty word is stored as null, here and in the tiers. "rule" is not an outcome the tally
  // knows, so such rows count for entries and tiers but not as samples.
  const char* outcomes[] = {"", "accepted", "changed", "rejected", "auto", "rule"};
  const char* statuses[] = {"approved", "pending", "approved", "rejected"};
  const char* tiers[] = {"", "rule", "personal", "model", "high"};
  int n = 0;
  for (int e = 0; e < 60; ++e) {
    // As 7 and 60 share no factor, each id from e0 to e59 occurs once but is inserted out of
    // order, so a walk that relied on insertion order would fail.
    const std::string entry = "e" + std::to_string((e * 7) % 60);
    testing_support::add_entry(c, testing_support::entry_row(entry, 1, 2, statuses[e % 4]));
    ASSERT_TRUE(c.execute("UPDATE time_entries SET approved_by = ?2, deleted_at = ?3 WHERE id = ?1", entry,
                          e % 5 == 1 ? "rule"
                          : e % 3    ? "auto"
                                     : "user",
                          e % 11 == 5 ? std::optional<std::int64_t>(1) : std::nullopt));
    // An entry gets one to four suggestions, category and project in turn. From the third on they
    // are three days older unless e is a multiple of 3, so the four-day window holds older rows
    // that the newest must replace, while the shorter windows leave them out.
    for (int k = 0; k < 1 + e % 4; ++k, ++n) {
      const std::string outcome = outcomes[n % 6], tier = tiers[n % 5];
      ASSERT_TRUE(c.execute(
          "INSERT INTO suggestions (id, entry_id, field, confidence, raw_confidence, engine, tier, outcome, "
          "created_at, updated_at, deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
          "s" + std::to_string(n), entry, k % 2 ? "project" : "category", (n * 37 % 101) / 100.0,
          n % 3 ? std::optional<double>((n * 53 % 101) / 100.0) : std::nullopt, engines[n % 3],
          tier.empty() ? std::nullopt : std::optional<std::string>(tier),
          outcome.empty() ? std::nullopt : std::optional<std::string>(outcome),
          // Every third entry's two category rows tie on the newest time; some
          // automatic acceptances stand exactly a day, some a millisecond less.
          kNow - (e % 3 ? (k / 2) * 3 * kDay : 0) - (e % 2 ? kDay / 2 : 0),
          kNow - (n % 2) * 2 * kDay -
              (n % 12 == 4    ? kDay
               : n % 12 == 10 ? kDay - 1
                              : 0),
          n % 9 == 4 ? std::optional<std::int64_t>(1) : std::nullopt));
    }
  }
  auto same_as_plain = [&](const std::string& label) {
    // 0 and 1000 test both ends of the clamp, giving windows of 1 and 365 days.
    for (const std::uint32_t days : {0u, 2u, 4u, 1000u}) {
      auto fast = load_metrics(c, days, kNow);
      ASSERT_TRUE(fast) << fast.error();
      const AiMetrics plain = plain_metrics(c, days, kNow);
      EXPECT_EQ(to_json(*fast), to_json(plain)) << label << ", days " << days;

      // The row helper fills neither the days, the curve nor the histories, so its JSON is
      // compared by key, and of the calibration just the bins.
      AiMetrics helper;
      tally_outcomes(helper, rows_by_plain_query(c, kNow - plain.days * kDay), plain.curve, kNow);
      const json::Value a = to_json(helper), b = to_json(plain);
      for (const char* key : {"entries", "decided", "autoApproved", "reviewed", "tiers", "thresholds"})
        EXPECT_EQ(a[key], b[key]) << label << ", days " << days << ", row helper " << key;
      EXPECT_EQ(a["calibration"]["bins"], b["calibration"]["bins"]) << label << ", days " << days;
    }
  };
  // This run has to come before the indexes are made, since they remain for the rest of the test.
  same_as_plain("without indexes, without a curve");
  ASSERT_TRUE(ensure_metrics_indexes(c));
  same_as_plain("with indexes, without a curve");
  // A curve that lifts the low scores and holds the high ones below 1.
  ASSERT_TRUE(store::save_calibrator(c, {{0.1, 0.4, 0.8, 0.95}, {0.3, 0.5, 0.85, 0.97}, 60}, kNow - kDay));
  ASSERT_TRUE(c.execute("INSERT INTO settings (key, value) VALUES (?1, ?2)", store::kLearningResetKey,
                        std::to_string(kNow - 5 * kDay)));
  same_as_plain("with indexes and a curve");
}

// The count of new labels walks the program's index of categorised live
// entries by status and update time; through inserts, approvals, category and
// deletion changes, new update times and deleted rows it counts exactly what a
// plain walk of the entries counts.
TEST(AiMetrics, NewLabelsThroughTheIndexMatchThePlainCount) {
  testing_support::TestDb db;
  auto& c = db.conn();
  ASSERT_TRUE(ensure_metrics_indexes(c));
  // The second call checks that creating the indexes again succeeds.
  ASSERT_TRUE(ensure_metrics_indexes(c));
  std::string plan;
  {
    // SQLite describes the plan without running the query; column 3 holds the text that names the
    // index. The counts below would be right with a full scan too, so this is what proves that the
    // index is used.
    auto st = c.query(std::string("EXPLAIN QUERY PLAN ") + store::kLabelledEmbeddingsSinceSql, 0);
    ASSERT_TRUE(st) << st.error();
    while (*st->step()) plan += st->get_text(3) + "\n";
  }
  EXPECT_NE(plan.find("idx_time_entries_labelled"), std::string::npos) << plan;

  const char* statuses[] = {"approved", "pending", "approved", "rejected"};
  for (int i = 0; i < 24; ++i) {
    const std::string id = "e" + std::to_string(i);
    testing_support::add_entry(
        c, testing_support::entry_row(id, 1, 2, statuses[i % 4],
                                      i % 3 ? std::optional<std::string>("c") : std::nullopt));
    ASSERT_TRUE(c.execute("UPDATE time_entries SET updated_at = ?2, deleted_at = ?3 WHERE id = ?1", id, i * 2,
                          i % 7 == 3 ? std::optional<std::int64_t>(1) : std::nullopt));
    // The entries without an embedding are exactly the pending ones, so the later step that
    // approves them puts rows in the index that must still not be counted.
    if (i % 4 != 1) testing_support::add_embedding(c, id, store::encode_vector(std::vector<float>{1, 2}));
  }
  // NOT INDEXED keeps SQLite from using the index under test for this count. A failed query gives
  // -1, which no real count can equal.
  const auto plain = [&](std::int64_t since) {
    return c
        .query_value<std::int64_t>(R"sql(
          SELECT COUNT(*) FROM time_entries e NOT INDEXED
          WHERE e.deleted_at IS NULL AND e.status = 'approved' AND e.category_id IS NOT NULL
            AND e.updated_at >= ?1 AND e.id IN (SELECT entry_id FROM entry_embeddings))sql",
                                   since)
        .value_or(-1);
  };
  ASSERT_GT(plain(0), 3);
  const auto same_as_plain = [&](const char* step) {
    // Update times start as 2 * i, so 24 and 40 fall exactly on e12 and e20 and test that the
    // bound is inclusive, 11 falls between two entries, and 100 lies after them all.
    for (const std::int64_t since : {0, 11, 24, 40, 100}) {
      auto fast = store::count_labelled_embeddings_since(c, since);
      ASSERT_TRUE(fast) << fast.error();
      EXPECT_EQ(static_cast<std::int64_t>(*fast), plain(since)) << step << ", since " << since;
    }
  };
  same_as_plain("inserted");
  // The steps build on one another. A CASE without ELSE gives null, so one statement both sets and
  // clears: e0 and e12 gain a category while e4 loses its own. The "touched" step moves e14 from
  // 28 to 45, past the bound of 40.
  const std::pair<const char*, const char*> changes[] = {
      {"approved", "UPDATE time_entries SET status = 'approved', updated_at = 30 WHERE status = 'pending'"},
      {"unapproved", "UPDATE time_entries SET status = 'pending', updated_at = 35 WHERE id IN ('e2', 'e8')"},
      {"categories changed",
       "UPDATE time_entries SET category_id = CASE WHEN category_id IS NULL THEN 'd' END WHERE id IN ('e0', "
       "'e4', 'e12')"},
      {"deleted and restored",
       "UPDATE time_entries SET deleted_at = CASE WHEN deleted_at IS NULL THEN 9 END WHERE id IN ('e3', "
       "'e4', "
       "'e16')"},
      {"touched", "UPDATE time_entries SET updated_at = updated_at + 17 WHERE id LIKE 'e1%'"},
      {"rows deleted",
       "DELETE FROM entry_embeddings WHERE entry_id = 'e6'; DELETE FROM time_entries WHERE id IN ('e12', "
       "'e20')"},
  };
  for (const auto& [step, sql] : changes) {
    ASSERT_TRUE(c.exec(sql)) << step;
    same_as_plain(step);
  }
}

}  // namespace
}  // namespace ai::metrics
