// Recorded personal models and calibration curves (table model_artifacts):
// the active row of a kind, the latest training time, the recent rows for
// the metrics and the pruning of old inactive rows. Functions of the caller's
// connection; they lock nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/sqlite.h"

namespace ai::store {

inline constexpr const char* kKindCategory = "category";
inline constexpr const char* kKindProject = "project";
inline constexpr const char* kKindCalibration = "calibration";
// Inactive rows kept per kind besides the active one.
inline constexpr int kKeptInactiveArtifacts = 20;

struct ActiveArtifact {
  std::string id;
  std::string path;
  bool operator==(const ActiveArtifact&) const = default;
};

// One row as the metrics list it.
struct ModelArtifactSummary {
  std::string id;
  std::int64_t trained_at = 0;
  std::int32_t n_examples = 0;
  std::optional<double> holdout_acc;
  bool active = false;
  bool operator==(const ModelArtifactSummary&) const = default;
};

// The newest active row of the kind.
db::Result<std::optional<ActiveArtifact>> active_model_artifact(db::Connection& conn, std::string_view kind);
// The largest trained_at of the kind, active or not.
db::Result<std::optional<std::int64_t>> latest_training_time(db::Connection& conn, std::string_view kind);
// At most 5 rows, newest first, the active one first on equal times.
db::Result<std::vector<ModelArtifactSummary>> recent_model_artifacts(db::Connection& conn,
                                                                     std::string_view kind);
// Deletes the kind's inactive rows beyond the 20 newest (rows only, no files).
db::Result<void> prune_model_artifacts(db::Connection& conn, std::string_view kind);

}  // namespace ai::store
