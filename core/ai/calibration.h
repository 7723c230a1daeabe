// Confidence calibration: the monotone curve from raw scores to observed
// acceptance rates (`Calibrator`), its lookup, its stored form as a
// model_artifacts row, the decided suggestions it is fitted from, and the
// fit itself (pooled adjacent violators with smoothing). Store functions take
// the caller's connection and lock nothing; the rest is pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_decode.h"
#include "util/sqlite.h"

namespace ai::calibration {

struct Calibrator {
  std::vector<double> x;  // raw scores, ascending
  std::vector<double> y;  // calibrated values, non-decreasing
  std::uint32_t samples = 0;

  // The calibrated value of a raw score; no points leave it unchanged.
  double apply(double raw) const;

  static json::Result<Calibrator> from_value(const json::Value& v);
  bool operator==(const Calibrator&) const = default;
};

// {"x":[..],"y":[..],"samples":n}, compact.
std::string to_text(const Calibrator& c);
// Object in any key order or [x, y, samples]; none when unreadable.
std::optional<Calibrator> from_text(std::string_view text);

// A confidence as consumers use it: the curve's value, or without a curve
// the raw score capped at 0.9.
double calibrated_or_capped(const std::optional<Calibrator>& curve, double raw);

struct Sample {
  double raw = 0;
  bool positive = false;  // the suggestion was kept
};

inline constexpr std::size_t kMinSamples = 50;
inline constexpr std::size_t kMaxSamples = 2000;
inline constexpr std::uint32_t kMinNewOutcomes = 10;

// The curve from decided suggestions; none with fewer than 50 finite scores.
std::optional<Calibrator> fit(std::vector<Sample> samples);

}  // namespace ai::calibration

namespace ai::store {

// The active curve; none when absent, NULL or unreadable.
db::Result<std::optional<calibration::Calibrator>> load_calibrator(db::Connection& conn);
// Deactivates the old curves, inserts this one active, prunes old rows.
db::Result<void> save_calibrator(db::Connection& conn, const calibration::Calibrator& curve,
                                 std::int64_t now_ms);

// Decided suggestions that count as labelled outcomes: not deleted (nor
// their entry), not made by rules, with a raw score, created at or after
// `reset_at`, and accepted, changed, rejected, or auto-approved with the last
// update at or before `auto_before` (a day before now).
db::Result<std::uint32_t> count_labelled_outcomes(db::Connection& conn, std::int64_t reset_at,
                                                  std::int64_t auto_before);
// The same, updated after `updated_after`.
db::Result<std::uint32_t> count_labelled_outcomes_after(db::Connection& conn, std::int64_t reset_at,
                                                        std::int64_t auto_before, std::int64_t updated_after);
// At most 2000 samples, newest first.
db::Result<std::vector<calibration::Sample>> load_calibration_samples(db::Connection& conn,
                                                                      std::int64_t reset_at,
                                                                      std::int64_t auto_before);

}  // namespace ai::store
