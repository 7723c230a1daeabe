/*
 * Turns decided suggestions into a monotone curve, looks raw scores up on it, and keeps it as JSON
 * text in model_artifacts. The sample query yields what fit takes, and the fitted curve goes
 * through save_calibrator and comes back through load_calibrator. Both counting functions and the
 * sample query share one SQL condition, so they agree on what counts as an outcome.
 */
#include "ai/calibration.h"

#include <algorithm>
#include <cmath>

#include "activity/column_read.h"
#include "ai/model_artifacts.h"
#include "util/try.h"
#include "util/uuid.h"

namespace ai::calibration {

double Calibrator::apply(double raw) const {
  // Decoding does not compare the two lengths, so only the points present in both lists are used.
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return raw;
  if (raw <= x[0]) return y[0];
  // Past both end checks raw lies strictly between the first and last x, so the index below is
  // between 1 and n - 1 and the divisor is positive. With x {0.2, 0.4, 0.4, 0.8} and y {0.1, 0.3,
  // 0.5, 0.9}, 0.6 gives index 3 and 0.5 + 0.2 * 0.4 / 0.4 = 0.7.
  if (raw >= x[n - 1]) return y[n - 1];
  // i = points at or below raw; x[i] is strictly above it.
  const std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.begin() + n, raw) - x.begin());
  return y[i - 1] + (raw - x[i - 1]) * (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
}

json::Result<Calibrator> Calibrator::from_value(const json::Value& v) {
  Calibrator c;
  TRY(json::Record("struct Calibrator")
          .required("x", c.x)
          .required("y", c.y)
          .required("samples", c.samples)
          .read(v));
  return c;
}

std::string to_text(const Calibrator& c) {
  json::Value v = json::Value::object();
  v["x"] = c.x;
  v["y"] = c.y;
  v["samples"] = c.samples;
  return json::dump(v);
}

std::optional<Calibrator> from_text(std::string_view text) {
  auto c = json::from_text<Calibrator>(text);
  if (!c) return std::nullopt;
  return std::move(*c);
}

double calibrated_or_capped(const std::optional<Calibrator>& curve, double raw) {
  return curve ? curve->apply(raw) : std::min(raw, 0.9);
}

namespace {

// Holds sums instead of means, so merging two blocks is plain addition. The count must be above
// zero before mean_y is called.
struct Block {
  double sum_x = 0;
  double sum_y = 0;
  double count = 0;
  double mean_y() const { return sum_y / count; }
};

void pool_adjacent_violators(std::vector<Block>& blocks) {
  std::vector<Block> stack;
  stack.reserve(blocks.size());
  for (const Block& b : blocks) {
    stack.push_back(b);
    while (stack.size() >= 2 && stack[stack.size() - 2].mean_y() > stack.back().mean_y()) {
      Block top = stack.back();
      stack.pop_back();
      stack.back().sum_x += top.sum_x;
      stack.back().sum_y += top.sum_y;
      stack.back().count += top.count;
    }
  }
  blocks = std::move(stack);
}

}  // namespace

std::optional<Calibrator> fit(std::vector<Sample> samples) {
  // NaN would break the ordering std::sort relies on, and dropped scores must not count towards
  // the minimum.
  std::erase_if(samples, [](const Sample& s) { return !std::isfinite(s.raw); });
  if (samples.size() < kMinSamples) return std::nullopt;
  for (Sample& s : samples) s.raw = std::clamp(s.raw, 0.0, 1.0);
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.raw < b.raw; });

  std::vector<Block> blocks;
  double block_raw = 0;
  for (const Sample& s : samples) {
    // Equal scores share one block, so their order after the unstable sort does not matter and the
    // x values come out distinct.
    if (blocks.empty() || block_raw != s.raw) blocks.push_back({});
    block_raw = s.raw;
    blocks.back().sum_x += s.raw;
    blocks.back().sum_y += s.positive ? 1 : 0;
    blocks.back().count += 1;
  }
  pool_adjacent_violators(blocks);
  // Smooths each rate to (kept + 1) / (count + 2), scaled by count so that mean_y returns it.
  // Small blocks move more, which can undo the order: 90 of 100 becomes 0.892 but 1 of 1 becomes
  // 0.667, so the blocks are pooled again.
  for (Block& b : blocks) b.sum_y = b.count * (b.sum_y + 1) / (b.count + 2);
  pool_adjacent_violators(blocks);

  Calibrator c;
  c.samples = static_cast<std::uint32_t>(samples.size());
  for (const Block& b : blocks) {
    c.x.push_back(b.sum_x / b.count);
    c.y.push_back(b.sum_y / b.count);
  }
  return c;
}

}  // namespace ai::calibration

namespace ai::store {

db::Result<std::optional<calibration::Calibrator>> load_calibrator(db::Connection& conn) {
  auto st = TRY(conn.query(R"sql(
    SELECT calibration FROM model_artifacts WHERE kind = 'calibration' AND active = 1
    ORDER BY trained_at DESC LIMIT 1)sql"));
  if (!TRY(st.step()) || st.is_null(0)) return std::optional<calibration::Calibrator>{};
  return calibration::from_text(st.get_text(0));
}

db::Result<void> save_calibrator(db::Connection& conn, const calibration::Calibrator& curve,
                                 std::int64_t now_ms) {
  // Runs before the insert, or it would switch off the new curve as well.
  TRY(conn.execute("UPDATE model_artifacts SET active = 0 WHERE kind = ?1;", kKindCalibration));
  TRY(conn.execute(R"sql(
    INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, holdout_acc, calibration, active)
    VALUES (?1, ?2, '', ?3, ?4, NULL, ?5, 1))sql",
                   util::uuid_v7(), kKindCalibration, now_ms, static_cast<std::int64_t>(curve.samples),
                   calibration::to_text(curve)));
  return prune_model_artifacts(conn, kKindCalibration);
}

namespace {

// The labelled-outcome rule over suggestions s joined to entries e, with
// ?1 the reset time and ?2 the latest update of an auto-approval that counts.
constexpr const char* kDecided = R"sql(
  FROM suggestions s JOIN time_entries e ON e.id = s.entry_id
  WHERE s.deleted_at IS NULL AND e.deleted_at IS NULL AND s.engine != 'rules'
    AND s.raw_confidence IS NOT NULL AND s.created_at >= ?1
    AND (s.outcome IN ('accepted', 'changed', 'rejected') OR (s.outcome = 'auto' AND s.updated_at <= ?2)))sql";

}  // namespace

db::Result<std::uint32_t> count_labelled_outcomes(db::Connection& conn, std::int64_t reset_at,
                                                  std::int64_t auto_before) {
  auto n = TRY(conn.query_value<std::int64_t>(std::string("SELECT COUNT(*) ") + kDecided, reset_at,
                                              std::max<std::int64_t>(auto_before, 0)));
  return static_cast<std::uint32_t>(n);
}

db::Result<std::uint32_t> count_labelled_outcomes_after(db::Connection& conn, std::int64_t reset_at,
                                                        std::int64_t auto_before,
                                                        std::int64_t updated_after) {
  // The condition can be appended because the shared fragment ends in a parenthesised OR group.
  auto n = TRY(
      conn.query_value<std::int64_t>(std::string("SELECT COUNT(*) ") + kDecided + " AND s.updated_at > ?3",
                                     reset_at, std::max<std::int64_t>(auto_before, 0), updated_after));
  return static_cast<std::uint32_t>(n);
}

db::Result<std::vector<calibration::Sample>> load_calibration_samples(db::Connection& conn,
                                                                      std::int64_t reset_at,
                                                                      std::int64_t auto_before) {
  // Accepted and auto-approved count as kept, changed and rejected as not. The limit favours
  // recent suggestions.
  auto st = TRY(conn.query(std::string("SELECT s.raw_confidence, s.outcome IN ('accepted', 'auto') ") +
                               kDecided + " ORDER BY s.created_at DESC LIMIT 2000",
                           reset_at, std::max<std::int64_t>(auto_before, 0)));
  std::vector<calibration::Sample> out;
  while (TRY(st.step())) {
    out.push_back({TRY(activity::column::real(st, 0)), st.get<bool>(1)});
  }
  return out;
}

}  // namespace ai::store
