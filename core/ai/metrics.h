// AI metrics: how the suggestions of a recent window did (decided and
// automatically approved entries, outcomes, tiers, calibration bins and
// error, what each auto-accept threshold would have done, the calibration
// and model history, new labels since the last training). Read-only on the
// caller's connection; the caller holds its lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/calibration.h"
#include "ai/model_artifacts.h"
#include "util/json_reader.h"
#include "util/sqlite.h"

namespace ai::metrics {

struct MetricsRow {
  std::string entry_id;
  double confidence = 0;
  std::optional<double> raw_confidence;
  std::string engine;
  std::optional<std::string> tier;
  std::optional<std::string> outcome;
  std::int64_t updated_at = 0;
  std::string status;
  std::optional<std::string> approved_by;
};

struct CalibrationBin {
  double lo = 0, hi = 0;
  std::uint32_t count = 0;
  double predicted = 0, actual = 0;
};

struct ThresholdPoint {
  std::uint32_t percent = 0;
  std::uint32_t auto_approved = 0;
  std::uint32_t wrong = 0;
};

struct AiMetrics {
  std::uint32_t days = 0;
  std::uint32_t entries = 0, decided = 0, auto_approved = 0;
  std::uint32_t reviewed = 0, accepted = 0, changed = 0, rejected = 0;
  std::uint32_t tier_rule = 0, tier_personal = 0, tier_model = 0;
  std::vector<CalibrationBin> bins;
  std::uint32_t samples = 0;
  std::optional<double> expected_error;
  std::optional<calibration::Calibrator> curve;
  std::vector<store::ModelArtifactSummary> calibration_history;
  std::vector<ThresholdPoint> thresholds;
  std::vector<store::ModelArtifactSummary> category_models, project_models;
  std::uint32_t new_labels = 0;
  std::optional<std::int64_t> learning_since;
};

inline constexpr std::uint32_t kRetrainAfter = 20;

// Counts, tiers, bins and thresholds of the rows (no database).
void tally_outcomes(AiMetrics& m, const std::vector<MetricsRow>& rows,
                    const std::optional<calibration::Calibrator>& curve, std::int64_t now_ms);

db::Result<AiMetrics> load_metrics(db::Connection& conn, std::uint32_t days, std::int64_t now_ms);

// The indexes that make a year of metrics one pass over each table, and its
// count of new labels a walk of the entries updated since the last training.
// Added by the desktop program alone (kelo never changes the schema); the
// metrics answer the same without them, only slower. Idempotent.
db::Result<void> ensure_metrics_indexes(db::Connection& conn);

json::Value to_json(const AiMetrics& m);

}  // namespace ai::metrics
