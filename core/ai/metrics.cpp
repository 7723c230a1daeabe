#include "ai/metrics.h"
#include "activity/entry_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "activity/column_read.h"
#include "ai/embeddings.h"
#include "util/try.h"

namespace ai::metrics {

namespace column = activity::column;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// The stored words the tally tells apart, read once per row: every other
// word of a column falls into its last value.
enum class Engine : std::uint8_t { Rules, Fallback, Other };
enum class Tier : std::uint8_t { None, Rule, Personal, Other };
enum class Outcome : std::uint8_t { None, Accepted, Changed, Rejected, Auto, Other };

Engine engine_of(std::string_view w) {
  return w == "rules" ? Engine::Rules : w == "fallback" ? Engine::Fallback : Engine::Other;
}

Tier tier_of(const std::optional<std::string_view>& w) {
  if (!w) return Tier::None;
  return *w == "rule" ? Tier::Rule : *w == "personal" ? Tier::Personal : Tier::Other;
}

Outcome outcome_of(const std::optional<std::string_view>& w) {
  if (!w) return Outcome::None;
  return *w == "accepted"   ? Outcome::Accepted
         : *w == "changed"  ? Outcome::Changed
         : *w == "rejected" ? Outcome::Rejected
         : *w == "auto"     ? Outcome::Auto
                            : Outcome::Other;
}

// One suggestion row as the tally reads it.
struct RowView {
  double confidence = 0;
  std::optional<double> raw_confidence;
  Engine engine = Engine::Other;
  Tier tier = Tier::None;
  Outcome outcome = Outcome::None;
  std::int64_t updated_at = 0;
};

// The highest threshold percent an entry reaches, or 49 below them all: the
// comparisons of the threshold table, done once per entry. The product gives
// the percent to within one; the comparisons with p / 100 settle it exactly
// as a walk up the table would.
std::uint32_t highest_percent_reached(double confidence) {
  if (!(confidence >= 0.5)) return 49;
  if (confidence >= 1.0) return 100;
  auto reached = std::clamp(static_cast<std::uint32_t>(confidence * 100), 50u, 99u);
  while (reached < 100 && confidence >= (reached + 1) / 100.0) ++reached;
  while (reached > 50 && confidence < reached / 100.0) --reached;
  return reached;
}

// The counts of AiMetrics built row by row, the rows of one entry given
// together between begin_entry calls, so nothing is kept per entry.
class Tally {
 public:
  Tally(AiMetrics& m, const std::optional<calibration::Calibrator>& curve, std::int64_t now_ms)
      : m_(m), curve_(curve), auto_before_(std::max<std::int64_t>(now_ms - kDayMs, 0)) {}

  void begin_entry(std::string_view status, const std::optional<std::string_view>& approved_by) {
    end_entry();
    in_entry_ = true;
    ++m_.entries;
    approved_ = status == activity::word(activity::EntryStatus::Approved);
    auto_approved_ = approved_ && (approved_by == "auto" || approved_by == "rule");
    decided_ = approved_;
    wrong_ = false;
    confidence_ = std::numeric_limits<double>::infinity();
  }

  void add(const RowView& r) {
    if (r.outcome == Outcome::Rejected) decided_ = true;
    if (r.outcome == Outcome::Rejected || r.outcome == Outcome::Changed) wrong_ = true;
    const double c = r.engine == Engine::Rules || !r.raw_confidence
                         ? r.confidence
                         : calibration::calibrated_or_capped(curve_, *r.raw_confidence);
    if (!std::isnan(c)) confidence_ = std::min(confidence_, c);

    if (r.outcome == Outcome::Accepted) ++m_.accepted;
    if (r.outcome == Outcome::Changed) ++m_.changed;
    if (r.outcome == Outcome::Rejected) ++m_.rejected;
    const Tier tier = r.tier != Tier::None           ? r.tier
                      : r.engine == Engine::Rules    ? Tier::Rule
                      : r.engine == Engine::Fallback ? Tier::Personal
                                                     : Tier::Other;
    (tier == Tier::Rule ? m_.tier_rule : tier == Tier::Personal ? m_.tier_personal : m_.tier_model)++;

    if (r.engine == Engine::Rules || r.outcome == Outcome::None) return;
    bool kept;
    if (r.outcome == Outcome::Accepted || (r.outcome == Outcome::Auto && r.updated_at <= auto_before_))
      kept = true;
    else if (r.outcome == Outcome::Changed || r.outcome == Outcome::Rejected)
      kept = false;
    else
      return;
    ++m_.samples;
    const double clamped = std::clamp(r.confidence, 0.0, 1.0);
    const int bin = std::min(static_cast<int>(std::floor(clamped * 10)), 9);
    bin_sum_[bin] += clamped;
    ++bin_count_[bin];
    if (kept) ++bin_kept_[bin];
  }

  void finish() {
    end_entry();
    m_.reviewed = m_.accepted + m_.changed + m_.rejected;
    double weighted_gap = 0;
    for (int i = 0; i < 10; ++i) {
      if (bin_count_[i] == 0) continue;
      CalibrationBin b{i / 10.0, (i + 1) / 10.0, bin_count_[i], bin_sum_[i] / bin_count_[i],
                       static_cast<double>(bin_kept_[i]) / bin_count_[i]};
      weighted_gap += b.count * std::abs(b.predicted - b.actual);
      m_.bins.push_back(b);
    }
    if (m_.samples > 0) m_.expected_error = weighted_gap / m_.samples;
    // An entry that reaches p reaches every lower percent too.
    m_.thresholds.resize(51);
    std::uint32_t at_least = 0, wrong_at_least = 0;
    for (std::uint32_t p = 100; p >= 50; --p) {
      at_least += reached_[p - 49];
      wrong_at_least += reached_wrong_[p - 49];
      m_.thresholds[p - 50] = {p, at_least, wrong_at_least};
    }
  }

 private:
  void end_entry() {
    if (!in_entry_) return;
    in_entry_ = false;
    if (decided_) ++m_.decided;
    if (auto_approved_) ++m_.auto_approved;
    const std::uint32_t top = highest_percent_reached(confidence_);
    const std::size_t slot = top < 50 ? 0 : top - 49;
    ++reached_[slot];
    if (wrong_) ++reached_wrong_[slot];
  }

  AiMetrics& m_;
  const std::optional<calibration::Calibrator>& curve_;
  const std::int64_t auto_before_;
  bool in_entry_ = false, approved_ = false, auto_approved_ = false, decided_ = false, wrong_ = false;
  double confidence_ = 0;
  double bin_sum_[10] = {};
  std::uint32_t bin_count_[10] = {}, bin_kept_[10] = {};
  // Entries per highest percent reached (slot 0 for none), and the wrong ones.
  std::uint32_t reached_[52] = {}, reached_wrong_[52] = {};
};

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

void tally_outcomes(AiMetrics& m, const std::vector<MetricsRow>& rows,
                    const std::optional<calibration::Calibrator>& curve, std::int64_t now_ms) {
  // Rows of one entry next to each other, entries in id order.
  std::vector<const MetricsRow*> order;
  order.reserve(rows.size());
  for (const auto& r : rows) order.push_back(&r);
  std::stable_sort(order.begin(), order.end(),
                   [](const MetricsRow* a, const MetricsRow* b) { return a->entry_id < b->entry_id; });
  Tally tally(m, curve, now_ms);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const MetricsRow& r = *order[i];
    if (i == 0 || order[i - 1]->entry_id != r.entry_id) tally.begin_entry(r.status, view(r.approved_by));
    tally.add({r.confidence, r.raw_confidence, engine_of(r.engine), tier_of(view(r.tier)),
               outcome_of(view(r.outcome)), r.updated_at});
  }
  tally.finish();
}

db::Result<void> ensure_metrics_indexes(db::Connection& conn) {
  // The metrics read every suggestion of the window and every entry's state
  // in id order; these hold all they read, so both are one pass over an
  // index instead of a table lookup per row. The new labels since the last
  // training are the categorised entries approved since then: the last
  // index holds only categorised live entries, by status and update time
  // with their ids, so that count visits those updated since the training,
  // without a table lookup, instead of every approved entry of the history.
  return conn.exec(R"sql(
    CREATE INDEX IF NOT EXISTS idx_suggestions_metrics ON suggestions(
      entry_id, field, created_at, deleted_at, confidence, raw_confidence, engine, tier, outcome, updated_at);
    CREATE INDEX IF NOT EXISTS idx_time_entries_ai_state ON time_entries(id, deleted_at, status, approved_by);
    CREATE INDEX IF NOT EXISTS idx_time_entries_labelled ON time_entries(status, updated_at, id)
      WHERE deleted_at IS NULL AND category_id IS NOT NULL;
  )sql");
}

namespace {

// The entries' states in id order, walked alongside the suggestions. The
// texts are views into the current row: nothing is copied per entry.
class EntryCursor {
 public:
  static db::Result<EntryCursor> open(db::Connection& conn) {
    auto st = TRY(
        conn.query("SELECT id, status, approved_by FROM time_entries WHERE deleted_at IS NULL ORDER BY id"));
    EntryCursor cursor(std::move(st));
    TRY(cursor.advance());
    return cursor;
  }

  // Moves to `id` or past it; true when the entry is there (and not deleted).
  // Only an entry found has its state read; those passed by have no
  // suggestion in the window.
  db::Result<bool> seek(std::string_view id) {
    while (!done_ && id_ < id) TRY(advance());
    if (done_ || id_ != id) return false;
    status_ = TRY(column::raw_text_view(st_, 1));
    approved_by_ = TRY(column::optional_raw_text_view(st_, 2));
    return true;
  }

  std::string_view status() const { return status_; }
  std::optional<std::string_view> approved_by() const { return approved_by_; }

 private:
  explicit EntryCursor(db::Statement st) : st_(std::move(st)) {}

  db::Result<void> advance() {
    done_ = !TRY(st_.step());
    if (done_) return {};
    id_ = TRY(column::raw_text_view(st_, 0));
    return {};
  }

  db::Statement st_;
  bool done_ = false;
  std::string_view id_, status_;
  std::optional<std::string_view> approved_by_;
};

// For every (entry, field) the newest not-deleted suggestion created at or
// after `since` (all of them when several share that time), of an entry that
// is not deleted, into the tally entry by entry in id order. One pass over
// the suggestions in (entry, field) order merged with one pass over the
// entries; nothing is kept beyond one group, and the row's texts are read in
// place, so a year of suggestions allocates nothing per row.
db::Result<void> tally_window(db::Connection& conn, std::int64_t since, Tally& tally) {
  auto st = TRY(conn.query(R"sql(
    SELECT entry_id, field, created_at, confidence, raw_confidence, engine, tier, outcome, updated_at
    FROM suggestions WHERE deleted_at IS NULL AND created_at >= ?1 ORDER BY entry_id, field)sql",
                           since));
  auto entries = TRY(EntryCursor::open(conn));
  std::string entry, field;
  bool started = false, entry_present = false, entry_counted = false;
  std::int64_t newest = 0;
  std::vector<RowView> group;
  const auto flush = [&] {
    if (group.empty()) return;
    if (!entry_counted) tally.begin_entry(entries.status(), entries.approved_by());
    entry_counted = true;
    for (const RowView& r : group) tally.add(r);
    group.clear();
  };
  while (TRY(st.step())) {
    const std::string_view row_entry = TRY(column::raw_text_view(st, 0));
    const std::string_view row_field = TRY(column::raw_text_view(st, 1));
    const std::int64_t created = TRY(column::integer(st, 2));
    if (!started || row_entry != entry || row_field != field) {
      flush();
      if (!started || row_entry != entry) {
        started = true;
        entry.assign(row_entry);
        entry_present = TRY(entries.seek(entry));
        entry_counted = false;
      }
      field.assign(row_field);
      newest = created;
    }
    if (!entry_present || created < newest) continue;
    if (created > newest) {
      group.clear();
      newest = created;
    }
    group.push_back({TRY(column::real(st, 3)), TRY(column::optional_real(st, 4)),
                     engine_of(TRY(column::raw_text_view(st, 5))),
                     tier_of(TRY(column::optional_raw_text_view(st, 6))),
                     outcome_of(TRY(column::optional_raw_text_view(st, 7))), TRY(column::integer(st, 8))});
  }
  flush();
  return {};
}

}  // namespace

db::Result<AiMetrics> load_metrics(db::Connection& conn, std::uint32_t days, std::int64_t now_ms) {
  AiMetrics m;
  m.days = days == 0 ? 1 : std::min<std::uint32_t>(days, 365);
  const std::int64_t since = std::max<std::int64_t>(now_ms - static_cast<std::int64_t>(m.days) * kDayMs, 0);
  m.curve = TRY(store::load_calibrator(conn));
  Tally tally(m, m.curve, now_ms);
  TRY(tally_window(conn, since, tally));
  tally.finish();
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
