/*
 * Covers the curve's lookup, fit and text form without a database, then its storage and the choice
 * of samples against a test database. Expected values follow from the interpolation and smoothing
 * formulas, and the sample test uses one table of rows to check the sample query and both counts
 * together.
 */
#include "ai/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/model_artifacts.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace ai::calibration {
namespace {

TEST(Calibrator, LooksUpByLinearInterpolation) {
  const Calibrator none;
  const Calibrator one{{0.5}, {0.7}, 10};
  // The repeated 0.4 makes a jump in the curve; a lookup at exactly 0.4 takes the later point and
  // gives 0.5.
  const Calibrator curve{{0.2, 0.4, 0.4, 0.8}, {0.1, 0.3, 0.5, 0.9}, 10};
  struct Case {
    const Calibrator* c;
    double raw, want;
  };
  // Covers no points, a single point that answers for every score, scores beyond both ends, and
  // scores between points.
  const Case cases[] = {
      {&none, 0.37, 0.37}, {&one, 0.1, 0.7},   {&one, 0.9, 0.7},   {&curve, 0.0, 0.1},
      {&curve, 1.0, 0.9},  {&curve, 0.3, 0.2}, {&curve, 0.4, 0.5}, {&curve, 0.6, 0.7},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.c->apply(c.raw), c.want, 1e-12) << c.raw;
}

TEST(Calibrator, FitsAMonotoneSmoothedCurve) {
  // Fifty samples are just enough for a fit. All are kept, so smoothing gives (50 + 1) / (50 + 2)
  // instead of 1.
  std::vector<Sample> same(50, Sample{0.8, true});
  auto c = fit(same);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->x.size(), 1u);
  EXPECT_NEAR(c->x[0], 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(c->y[0], 51.0 / 52.0);
  EXPECT_EQ(c->samples, 50u);

  // Acceptance falling as the score rises is pooled into one block.
  std::vector<Sample> falling;
  for (int i = 0; i < 25; ++i) falling.push_back({0.3, true});
  for (int i = 0; i < 25; ++i) falling.push_back({0.9, false});
  auto pooled = fit(falling);
  ASSERT_TRUE(pooled);
  // The block means 1 and 0 are in the wrong order, so they merge into one block with 25 of 50
  // kept.
  EXPECT_EQ(pooled->x.size(), 1u);
  EXPECT_TRUE(std::is_sorted(pooled->y.begin(), pooled->y.end()));

  EXPECT_FALSE(fit(std::vector<Sample>(49, Sample{0.5, true})));
  std::vector<Sample> one_nan(50, Sample{0.5, true});
  // The NaN is dropped before the minimum is checked, which leaves 49 samples and no curve.
  one_nan[7].raw = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(fit(one_nan));
}

TEST(Calibrator, StoredTextReadsBackInEitherForm) {
  const Calibrator c{{0.25, 0.5}, {0.5, 0.75}, 60};
  EXPECT_EQ(to_text(c), R"({"x":[0.25,0.5],"y":[0.5,0.75],"samples":60})");
  EXPECT_EQ(from_text(to_text(c)), c);
  EXPECT_EQ(from_text(R"([[0.25,0.5],[0.5,0.75],60])"), c);
  EXPECT_EQ(from_text(R"({"samples":60,"y":[0.5,0.75],"x":[0.25,0.5],"extra":1})"), c);
  // In turn: a repeated key, a missing field, text where a number belongs, a negative count, and
  // trailing text after the object.
  for (const char* bad : {R"({"x":[],"y":[],"samples":1,"samples":2})", R"({"x":[],"y":[]})",
                          R"({"x":["a"],"y":[1],"samples":1})", R"({"x":[],"y":[],"samples":-1})", "{} x"})
    EXPECT_FALSE(from_text(bad)) << bad;
}

TEST(Calibrator, SavingKeepsOneActiveAndTwentyInactive) {
  testing_support::TestDb db;
  // The loop counter serves as the training time and also sets y, so the last save is recognisable
  // by time 25 and value 0.5 + 0.25 = 0.75.
  for (int i = 1; i <= 25; ++i)
    ASSERT_TRUE(store::save_calibrator(db.conn(), Calibrator{{0.5}, {0.5 + i / 100.0}, 50}, i));
  EXPECT_EQ(
      *db.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM model_artifacts WHERE kind = 'calibration'"),
      21);
  EXPECT_EQ(*db.conn().query_value<std::int64_t>("SELECT trained_at FROM model_artifacts WHERE active = 1"),
            25);
  auto loaded = store::load_calibrator(db.conn());
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_DOUBLE_EQ((*loaded)->y[0], 0.75);
  ASSERT_TRUE(db.conn().exec("UPDATE model_artifacts SET calibration = 'nonsense' WHERE active = 1"));
  // The outer dereference needs the query itself to succeed: unreadable text means no curve, not a
  // database error.
  EXPECT_FALSE(*store::load_calibrator(db.conn()));
}

// The curve learns how often the user keeps what the models suggested: rule
// decisions (always shown at full confidence), undecided rows, automatic
// approvals the user may still correct, rows from before a reset and deleted
// rows would all bias it.
TEST(Calibrator, SamplesAreTheModelsDecidedSuggestions) {
  constexpr std::int64_t kDay = 86'400'000;
  constexpr std::int64_t kReset = 10 * kDay;
  constexpr std::int64_t kNow = 20 * kDay;
  constexpr std::int64_t kAutoBefore = kNow - kDay;
  enum class Deleted { No, Suggestion, Entry };
  struct Row {
    const char* name;
    const char* engine;
    std::optional<double> raw;
    std::optional<std::string> outcome;
    std::int64_t created_at, updated_at;
    Deleted deleted;
    std::optional<bool> sample;  // positive or not; none when left out
  };
  constexpr auto kNo = Deleted::No;
  // Each row without an expected sample breaks exactly one condition, so a failure points to that
  // condition. The boundaries are covered too: the first row is created exactly at the reset and
  // counts, and an auto-approval last updated exactly at kAutoBefore counts while one a
  // millisecond later does not.
  const Row rows[] = {
      {"accepted", "fallback", 0.81, "accepted", kReset, kReset + 1, kNo, true},
      {"changed", "full", 0.72, "changed", kReset + 1, kReset + 2, kNo, false},
      {"rejected", "fallback", 0.63, "rejected", kReset + 2, kReset + 3, kNo, false},
      {"auto-approved a day ago", "fallback", 0.94, "auto", kReset + 3, kAutoBefore, kNo, true},
      {"auto-approved under a day ago", "fallback", 0.95, "auto", kReset + 4, kAutoBefore + 1, kNo, {}},
      {"decided by a rule", "rules", 1.0, "accepted", kReset + 5, kReset + 6, kNo, {}},
      {"a rule's auto-approval", "rules", 1.0, "auto", kReset + 6, kReset + 7, kNo, {}},
      {"undecided", "fallback", 0.5, std::nullopt, kReset + 7, kReset + 7, kNo, {}},
      {"without a raw score", "fallback", std::nullopt, "accepted", kReset + 8, kReset + 9, kNo, {}},
      {"made before the reset", "fallback", 0.4, "accepted", kReset - 1, kReset + 9, kNo, {}},
      {"deleted", "fallback", 0.3, "accepted", kReset + 9, kReset + 10, Deleted::Suggestion, {}},
      {"of a deleted entry", "fallback", 0.2, "accepted", kReset + 10, kReset + 11, Deleted::Entry, {}},
  };
  testing_support::TestDb db;
  std::vector<Sample> want;  // newest first
  int i = 0;
  for (const Row& r : rows) {
    // The same id serves the entry and its suggestion, which keeps each pair matched.
    const std::string entry = "e" + std::to_string(i++);
    auto e = testing_support::entry_row(entry, 0, 1, "approved");
    if (r.deleted == Deleted::Entry) e.deleted_at = kReset;
    testing_support::add_entry(db.conn(), e);
    ASSERT_TRUE(db.conn().execute(
        R"sql(
      INSERT INTO suggestions (id, entry_id, field, confidence, raw_confidence, engine, outcome, created_at,
                               updated_at, deleted_at)
      VALUES (?1, ?1, 'category', 0.5, ?2, ?3, ?4, ?5, ?6, ?7))sql",
        entry, r.raw, r.engine, r.outcome, r.created_at, r.updated_at,
        r.deleted == Deleted::Suggestion ? std::optional<std::int64_t>(kNow) : std::nullopt))
        << r.name;
    // The sampled rows are listed with rising creation times, so inserting at the front gives the
    // newest-first order of the query.
    if (r.sample) want.insert(want.begin(), Sample{*r.raw, *r.sample});
  }

  auto got = store::load_calibration_samples(db.conn(), kReset, kAutoBefore);
  ASSERT_TRUE(got) << got.error();
  // The sizes must match before the loop below indexes both lists.
  ASSERT_EQ(got->size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_DOUBLE_EQ((*got)[k].raw, want[k].raw) << k;
    EXPECT_EQ((*got)[k].positive, want[k].positive) << k;
  }
  EXPECT_EQ(store::count_labelled_outcomes(db.conn(), kReset, kAutoBefore), 4u);
  // New outcomes since a fit: those decided after it.
  EXPECT_EQ(store::count_labelled_outcomes_after(db.conn(), kReset, kAutoBefore, kReset + 2), 2u);
}

}  // namespace
}  // namespace ai::calibration
