#include "ai/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/model_artifacts.h"
#include "testing/test_db.h"

namespace ai::calibration {
namespace {

TEST(Calibrator, LooksUpByLinearInterpolation) {
  const Calibrator none;
  const Calibrator one{{0.5}, {0.7}, 10};
  const Calibrator curve{{0.2, 0.4, 0.4, 0.8}, {0.1, 0.3, 0.5, 0.9}, 10};
  struct Case {
    const Calibrator* c;
    double raw, want;
  };
  const Case cases[] = {
      {&none, 0.37, 0.37}, {&one, 0.1, 0.7},   {&one, 0.9, 0.7},   {&curve, 0.0, 0.1},
      {&curve, 1.0, 0.9},  {&curve, 0.3, 0.2}, {&curve, 0.4, 0.5}, {&curve, 0.6, 0.7},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.c->apply(c.raw), c.want, 1e-12) << c.raw;
}

TEST(Calibrator, FitsAMonotoneSmoothedCurve) {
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
  EXPECT_EQ(pooled->x.size(), 1u);
  EXPECT_TRUE(std::is_sorted(pooled->y.begin(), pooled->y.end()));

  EXPECT_FALSE(fit(std::vector<Sample>(49, Sample{0.5, true})));
  std::vector<Sample> one_nan(50, Sample{0.5, true});
  one_nan[7].raw = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(fit(one_nan));
}

TEST(Calibrator, StoredTextReadsBackInEitherForm) {
  const Calibrator c{{0.25, 0.5}, {0.5, 0.75}, 60};
  EXPECT_EQ(to_text(c), R"({"x":[0.25,0.5],"y":[0.5,0.75],"samples":60})");
  EXPECT_EQ(from_text(to_text(c)), c);
  EXPECT_EQ(from_text(R"([[0.25,0.5],[0.5,0.75],60])"), c);
  EXPECT_EQ(from_text(R"({"samples":60,"y":[0.5,0.75],"x":[0.25,0.5],"extra":1})"), c);
  for (const char* bad : {R"({"x":[],"y":[],"samples":1,"samples":2})", R"({"x":[],"y":[]})",
                          R"({"x":["a"],"y":[1],"samples":1})", R"({"x":[],"y":[],"samples":-1})", "{} x"})
    EXPECT_FALSE(from_text(bad)) << bad;
}

TEST(Calibrator, SavingKeepsOneActiveAndTwentyInactive) {
  testing_support::TestDb db;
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
  EXPECT_FALSE(*store::load_calibrator(db.conn()));
}

}  // namespace
}  // namespace ai::calibration
