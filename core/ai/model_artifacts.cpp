/*
 * Three reads and one delete over the model_artifacts table, each a single statement with the kind
 * bound as ?1. Columns are read by their position in the SELECT list, so the list and the indexes
 * must change together.
 */
#include "ai/model_artifacts.h"

#include "activity/column_read.h"
#include "util/try.h"

namespace ai::store {

db::Result<std::optional<ActiveArtifact>> active_model_artifact(db::Connection& conn, std::string_view kind) {
  auto st = TRY(conn.query(
      "SELECT id, path FROM model_artifacts WHERE kind = ?1 AND active = 1 ORDER BY trained_at DESC LIMIT 1",
      kind));
  if (!TRY(st.step())) return std::optional<ActiveArtifact>{};
  ActiveArtifact a;
  a.id = TRY(activity::column::raw_text(st, 0));
  a.path = TRY(activity::column::raw_text(st, 1));
  return std::optional<ActiveArtifact>(std::move(a));
}

db::Result<std::optional<std::int64_t>> latest_training_time(db::Connection& conn, std::string_view kind) {
  auto st = TRY(conn.query("SELECT MAX(trained_at) FROM model_artifacts WHERE kind = ?1", kind));
  // MAX without GROUP BY yields one row even for a kind with no artifacts, holding NULL. That case
  // therefore reaches the optional read below, not this return.
  if (!TRY(st.step())) return std::optional<std::int64_t>{};
  return TRY(activity::column::optional_integer(st, 0));
}

db::Result<std::vector<ModelArtifactSummary>> recent_model_artifacts(db::Connection& conn,
                                                                     std::string_view kind) {
  auto st = TRY(conn.query(R"sql(
    SELECT id, trained_at, n_examples, holdout_acc, active FROM model_artifacts
    WHERE kind = ?1 ORDER BY trained_at DESC, active DESC LIMIT 5)sql",
                           kind));
  std::vector<ModelArtifactSummary> out;
  while (TRY(st.step())) {
    ModelArtifactSummary m;
    m.id = TRY(activity::column::raw_text(st, 0));
    m.trained_at = TRY(activity::column::integer(st, 1));
    m.n_examples = static_cast<std::int32_t>(TRY(activity::column::integer(st, 2)));
    m.holdout_acc = TRY(activity::column::optional_real(st, 3));
    m.active = TRY(activity::column::flag(st, 4));
    out.push_back(std::move(m));
  }
  return out;
}

db::Result<void> prune_model_artifacts(db::Connection& conn, std::string_view kind) {
  // The active = 0 test stands in both queries, so the active row is neither deleted nor takes up
  // a kept place. With 23 inactive rows the inner query lists 20 and 3 go; with 20 or fewer
  // nothing is deleted.
  return conn.execute(R"sql(
    DELETE FROM model_artifacts WHERE kind = ?1 AND active = 0 AND id NOT IN (
      SELECT id FROM model_artifacts WHERE kind = ?1 AND active = 0
      ORDER BY trained_at DESC LIMIT ?2))sql",
                      kind, kKeptInactiveArtifacts);
}

}  // namespace ai::store
