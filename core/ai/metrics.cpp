#include "ai/metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "activity/column_read.h"
#include "ai/embeddings.h"
#include "util/try.h"

namespace ai::metrics {

namespace column = activity::column;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

struct EntryTally {
  bool approved = false;
  bool decided = false;
  bool auto_approved = false;
  bool wrong = false;
  double confidence = std::numeric_limits<double>::infinity();
};

}  // namespace

void tally_outcomes(AiMetrics& m, const std::vector<MetricsRow>& rows,
                    const std::optional<calibration::Calibrator>& curve, std::int64_t now_ms) {
  const std::int64_t auto_before = std::max<std::int64_t>(now_ms - kDayMs, 0);
  std::map<std::string, EntryTally> entries;
  double bin_sum[10] = {};
  std::uint32_t bin_count[10] = {}, bin_kept[10] = {};
  for (const auto& r : rows) {
    EntryTally& e = entries[r.entry_id];
    e.approved = r.status == "approved";
    e.auto_approved = e.approved && (r.approved_by == "auto" || r.approved_by == "rule");
    if (r.outcome == "rejected") e.decided = true;
    if (r.outcome == "rejected" || r.outcome == "changed") e.wrong = true;
    const double c = r.engine == "rules" || !r.raw_confidence
                         ? r.confidence
                         : calibration::calibrated_or_capped(curve, *r.raw_confidence);
    if (!std::isnan(c)) e.confidence = std::min(e.confidence, c);

    if (r.outcome == "accepted") ++m.accepted;
    if (r.outcome == "changed") ++m.changed;
    if (r.outcome == "rejected") ++m.rejected;
    const std::string tier = r.tier                   ? *r.tier
                             : r.engine == "rules"    ? "rule"
                             : r.engine == "fallback" ? "personal"
                                                      : "model";
    (tier == "rule" ? m.tier_rule : tier == "personal" ? m.tier_personal : m.tier_model)++;

    if (r.engine == "rules" || !r.outcome) continue;
    std::optional<bool> kept;
    if (r.outcome == "accepted")
      kept = true;
    else if (r.outcome == "changed" || r.outcome == "rejected")
      kept = false;
    else if (r.outcome == "auto" && r.updated_at <= auto_before)
      kept = true;
    if (!kept) continue;
    ++m.samples;
    const double clamped = std::clamp(r.confidence, 0.0, 1.0);
    const int bin = std::min(static_cast<int>(std::floor(clamped * 10)), 9);
    bin_sum[bin] += clamped;
    ++bin_count[bin];
    if (*kept) ++bin_kept[bin];
  }
  m.reviewed = m.accepted + m.changed + m.rejected;
  m.entries = static_cast<std::uint32_t>(entries.size());
  for (auto& [id, e] : entries) {
    if (e.approved) e.decided = true;
    if (e.decided) ++m.decided;
    if (e.auto_approved) ++m.auto_approved;
  }
  double weighted_gap = 0;
  for (int i = 0; i < 10; ++i) {
    if (bin_count[i] == 0) continue;
    CalibrationBin b{i / 10.0, (i + 1) / 10.0, bin_count[i], bin_sum[i] / bin_count[i],
                     static_cast<double>(bin_kept[i]) / bin_count[i]};
    weighted_gap += b.count * std::abs(b.predicted - b.actual);
    m.bins.push_back(b);
  }
  if (m.samples > 0) m.expected_error = weighted_gap / m.samples;
  for (std::uint32_t p = 50; p <= 100; ++p) {
    ThresholdPoint t{p, 0, 0};
    for (const auto& [id, e] : entries)
      if (e.confidence >= p / 100.0) {
        ++t.auto_approved;
        if (e.wrong) ++t.wrong;
      }
    m.thresholds.push_back(t);
  }
}

db::Result<AiMetrics> load_metrics(db::Connection& conn, std::uint32_t days, std::int64_t now_ms) {
  AiMetrics m;
  m.days = days == 0 ? 1 : std::min<std::uint32_t>(days, 365);
  const std::int64_t since = std::max<std::int64_t>(now_ms - static_cast<std::int64_t>(m.days) * kDayMs, 0);
  // The newest not-deleted suggestion per entry and field, found once per
  // group instead of once per row.
  auto st = TRY(conn.query(R"sql(
    WITH latest AS (
      SELECT entry_id, field, MAX(created_at) AS created_at FROM suggestions
      WHERE deleted_at IS NULL AND created_at >= ?1 GROUP BY entry_id, field)
    SELECT s.entry_id, s.confidence, s.raw_confidence, s.engine, s.tier, s.outcome, s.updated_at,
           e.status, e.approved_by
    FROM latest l
    JOIN suggestions s ON s.entry_id = l.entry_id AND s.field = l.field AND s.created_at = l.created_at
    JOIN time_entries e ON e.id = s.entry_id
    WHERE s.deleted_at IS NULL AND e.deleted_at IS NULL)sql",
                           since));
  std::vector<MetricsRow> rows;
  while (TRY(st.step())) {
    MetricsRow r;
    r.entry_id = TRY(column::raw_text(st, 0));
    r.confidence = TRY(column::real(st, 1));
    r.raw_confidence = TRY(column::optional_real(st, 2));
    r.engine = TRY(column::raw_text(st, 3));
    r.tier = TRY(column::optional_raw_text(st, 4));
    r.outcome = TRY(column::optional_raw_text(st, 5));
    r.updated_at = TRY(column::integer(st, 6));
    r.status = TRY(column::raw_text(st, 7));
    r.approved_by = TRY(column::optional_raw_text(st, 8));
    rows.push_back(std::move(r));
  }
  m.curve = TRY(store::load_calibrator(conn));
  tally_outcomes(m, rows, m.curve, now_ms);
  m.calibration_history = TRY(store::recent_model_artifacts(conn, store::kKindCalibration));
  m.category_models = TRY(store::recent_model_artifacts(conn, store::kKindCategory));
  m.project_models = TRY(store::recent_model_artifacts(conn, store::kKindProject));
  if (auto last = TRY(store::latest_training_time(conn, store::kKindCategory)))
    m.new_labels = TRY(store::count_labelled_embeddings_since(conn, *last));
  if (const std::int64_t reset = TRY(store::learning_reset_at(conn)); reset != 0) m.learning_since = reset;
  return m;
}

namespace {

json::Value summaries_json(const std::vector<store::ModelArtifactSummary>& list) {
  json::Value out = json::Value::array();
  for (const auto& s : list) {
    json::Value o = json::Value::object();
    o["id"] = s.id;
    o["trainedAt"] = s.trained_at;
    o["examples"] = s.n_examples;
    if (s.holdout_acc) o["holdoutAccuracy"] = *s.holdout_acc;
    o["active"] = s.active;
    out.push_back(std::move(o));
  }
  return out;
}

}  // namespace

json::Value to_json(const AiMetrics& m) {
  json::Value v = json::Value::object();
  v["days"] = m.days;
  v["entries"] = m.entries;
  v["decided"] = m.decided;
  v["autoApproved"] = m.auto_approved;
  v["reviewed"] = m.reviewed;
  v["accepted"] = m.accepted;
  v["changed"] = m.changed;
  v["rejected"] = m.rejected;
  json::Value tiers = json::Value::object();
  tiers["rule"] = m.tier_rule;
  tiers["personal"] = m.tier_personal;
  tiers["model"] = m.tier_model;
  v["tiers"] = std::move(tiers);
  json::Value cal = json::Value::object();
  json::Value bins = json::Value::array();
  for (const auto& b : m.bins) {
    json::Value o = json::Value::object();
    o["lo"] = b.lo;
    o["hi"] = b.hi;
    o["count"] = b.count;
    o["predicted"] = b.predicted;
    o["actual"] = b.actual;
    bins.push_back(std::move(o));
  }
  cal["bins"] = std::move(bins);
  cal["samples"] = m.samples;
  if (m.expected_error) cal["expectedError"] = *m.expected_error;
  if (m.curve) {
    json::Value curve = json::Value::array();
    for (std::size_t i = 0; i < std::min(m.curve->x.size(), m.curve->y.size()); ++i)
      curve.push_back(json::Value::array({m.curve->x[i], m.curve->y[i]}));
    cal["curve"] = std::move(curve);
  }
  cal["history"] = summaries_json(m.calibration_history);
  v["calibration"] = std::move(cal);
  json::Value thresholds = json::Value::array();
  for (const auto& t : m.thresholds) {
    json::Value o = json::Value::object();
    o["percent"] = t.percent;
    o["autoApproved"] = t.auto_approved;
    o["wrong"] = t.wrong;
    thresholds.push_back(std::move(o));
  }
  v["thresholds"] = std::move(thresholds);
  json::Value models = json::Value::object();
  models["category"] = summaries_json(m.category_models);
  models["project"] = summaries_json(m.project_models);
  models["newLabels"] = m.new_labels;
  models["retrainAfter"] = kRetrainAfter;
  v["models"] = std::move(models);
  if (m.learning_since) v["learningSince"] = *m.learning_since;
  return v;
}

}  // namespace ai::metrics
