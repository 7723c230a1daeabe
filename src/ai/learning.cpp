// What the worker learns from the user's decisions: the calibration curve
// and the personal models, retrained when enough new labels came in.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "ai/calibration.h"
#include "ai/embeddings.h"
#include "ai/ml_folder.h"
#include "ai/model_artifacts.h"
#include "ai/worker.h"
#include "ai/worker_steps.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace ai::worker {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kRefitEvery = 60s;
// Shortest time between two automatic checks; a request and a freshly retired model both get past
// it.
constexpr auto kRetrainCheckEvery = 600s;
constexpr std::size_t kMinTrainingRows = 20;
// This many newly labelled embeddings make a retraining due at once; with fewer, a day must have
// passed since the last training.
constexpr std::uint32_t kNewLabelsForRetrain = 20;
// Five minutes in milliseconds, compared with the machine's reported idle time.
constexpr std::int64_t kUserIdleForTraining = 300'000;

}  // namespace

// Takes the first whole character, not the first byte, so a multi-byte letter isn't cut in half.
// The rest is copied unchanged, and empty text stays empty.
std::string capitalize(std::string_view text) {
  if (text.empty()) return {};
  const std::size_t first = util::truncate_scalars(text, 1).size();
  return util::to_upper(text.substr(0, first)) + std::string(text.substr(first));
}

// Reads the samples and fits the curve through conn_, and goes to the shared store only to save.
// `force` skips both the waiting time and the test for enough new outcomes.
void AiWorker::refit_calibration(bool force) {
  if (!force && last_refit_ && monotonic() - *last_refit_ < kRefitEvery) return;
  // Stamped before the work, so a refit that fails also waits the full interval before the next
  // unforced try.
  last_refit_ = monotonic();
  auto failed = [](const std::string& e) {
    print_line(fmt::format("ai worker: calibration refit failed: {}", e));
  };

  const std::int64_t now = now_ms();
  auto reset = store::learning_reset_at(conn_);
  if (!reset) return failed(reset.error());
  auto last_fit = store::latest_training_time(conn_, store::kKindCalibration);
  if (!last_fit) return failed(last_fit.error());
  // The count and the load below get the same cutoff, a day before now and not below 0, so both
  // look at the same set of outcomes.
  const std::int64_t auto_before = std::max<std::int64_t>(now - kDayMs, 0);
  // Without an earlier fit there is nothing to count from, so the fit is simply tried.
  if (!force && *last_fit) {
    auto fresh = store::count_labelled_outcomes_after(conn_, *reset, auto_before, **last_fit);
    if (!fresh) return failed(fresh.error());
    if (*fresh < calibration::kMinNewOutcomes) return;
  }
  auto samples = store::load_calibration_samples(conn_, *reset, auto_before);
  if (!samples) return failed(samples.error());
  auto curve = calibration::fit(std::move(*samples));
  // No curve is not an error: the stored one stays and nothing is printed.
  if (!curve) return;

  // The comparison and the save run in one with_store call, and ai_reset_learned holds the store
  // while it clears, so a reset can't slip in between.
  auto stored = with_store(host_.state, [&](activity::ActivityStore& s) -> db::Result<bool> {
    // A reset while the curve was fitted throws the curve away.
    if (TRY(store::learning_reset_at(s.connection)) != *reset) return false;
    TRY(store::save_calibrator(s.connection, *curve, now));
    return true;
  });
  if (!stored) return failed(stored.error());
  // When a reset discarded the curve, the flag stays as the reset left it.
  if (*stored) host_.runtime.change_status([](AiStatus& s) { s.calibrated = true; });
}

namespace {

struct TrainingRow {
  std::string entry_id;
  std::string text;
  std::string label;
};

// Gives one row per approved, undeleted entry that has a category and an embedding; project
// training needs the category too. An entry without a project gets the label 'none', which counts
// as a project of its own. The label is a column expression, which can't be a bound parameter, so
// one of two fixed texts is formatted in.
db::Result<std::vector<TrainingRow>> training_rows(db::Connection& conn, std::string_view kind) {
  const char* label = kind == store::kKindCategory ? "e.category_id" : "COALESCE(e.project_id, 'none')";
  auto st = TRY(conn.query(fmt::format(R"sql(
    SELECT e.id, emb.features, {} FROM time_entries e JOIN entry_embeddings emb ON emb.entry_id = e.id
    WHERE e.deleted_at IS NULL AND e.status = 'approved' AND e.category_id IS NOT NULL)sql",
                                       label)));
  std::vector<TrainingRow> rows;
  while (TRY(st.step())) rows.push_back({st.get_text(0), st.get_text(1), st.get_text(2)});
  return rows;
}

// Writes the dataset file, one compact {"holdout","label","text"} line per row.
util::Result<void, std::string> write_dataset(const fs::path& path, const std::vector<TrainingRow>& rows) {
  std::string text;
  for (const auto& r : rows) {
    json::Value line = json::Value::object();
    // train_one picks its holdout with the same test, so the old and the new model are scored on
    // the same entries.
    line["holdout"] = store::held_out(r.entry_id);
    line["label"] = r.label;
    line["text"] = r.text;
    text += json::dump(line);
    text += '\n';
  }
  return write_private_file(path, text);
}

// Rounds to the nearest whole percent: 0.875 gives 88.
long percent(double accuracy) { return std::lround(accuracy * 100); }

// "Category model is gone from this computer; a new one is trained when due".
std::string gone_note(const std::set<std::string, std::less<>>& kinds) {
  // The set is sorted, so with both kinds gone the text reads "Category model and project model
  // are gone", with "they are" after it.
  std::string models;
  for (const auto& kind : kinds) models += (models.empty() ? "" : " and ") + fmt::format("{} model", kind);
  return fmt::format("{} {} gone from this computer; {} trained again when due", capitalize(models),
                     kinds.size() > 1 ? "are" : "is", kinds.size() > 1 ? "they are" : "it is");
}

struct Trained {
  std::string path;
  std::uint32_t train_examples = 0;
  std::optional<double> holdout_accuracy;
};

// The accuracy may be missing from the reply; a missing path or example count is an error.
json::Result<Trained> read_trained(const json::Value& v) {
  Trained t;
  TRY(json::Record("struct Trained")
          .required("path", t.path)
          .required("trainExamples", t.train_examples)
          .optional("holdoutAccuracy", t.holdout_accuracy)
          .read(v));
  return t;
}

}  // namespace

// Chooses the kinds to train, waits for a suitable moment, trains them one by one and publishes
// their notes. A request takes both kinds and skips the interval, the due test and the machine's
// conditions, but still restarts the interval.
void AiWorker::retrain(bool requested) {
  if (!requested && last_retrain_check_ && monotonic() - *last_retrain_check_ < kRetrainCheckEvery) return;
  last_retrain_check_ = monotonic();
  if (!sidecar_.has_executable()) {
    // ai_retrain has set the status to "queued", so a request must be answered with "idle" here or
    // it would seem to wait forever. An automatic check ends silently.
    if (requested)
      host_.runtime.change_status([](AiStatus& s) {
        s.retrain = "idle";
        s.retrain_note = "On-device ML isn't available in this build";
      });
    return;
  }

  std::vector<std::string_view> kinds;
  if (requested) {
    kinds = {store::kKindCategory, store::kKindProject};
  } else {
    const std::int64_t now = now_ms();
    for (std::string_view kind : {store::kKindCategory, store::kKindProject}) {
      // A kind never trained, or a failed read, counts as trained at time 0. The day has then long
      // passed, and a single labelled embedding makes it due.
      const std::int64_t last = store::latest_training_time(conn_, kind).value_or(std::nullopt).value_or(0);
      const std::uint32_t n = store::count_labelled_embeddings_since(conn_, last).value_or(0);
      // Due when the folder was lost, when 20 new labels came in, or when a day has passed with at
      // least one. Three new labels are enough after 25 hours but not after two.
      if (missing_models_.contains(kind) || n >= kNewLabelsForRetrain ||
          (std::max<std::int64_t>(now - last, 0) >= kDayMs && n > 0))
        kinds.push_back(kind);
    }
    if (kinds.empty()) return;
    const auto idle = config_.machine.idle_ms ? config_.machine.idle_ms() : std::nullopt;
    // The first condition that holds is the one shown: low power, then battery, then idle time. An
    // unknown idle time counts as a computer in use.
    const char* waiting = config_.machine.low_power && config_.machine.low_power()
                              ? "waiting for Low Power Mode to turn off"
                          : config_.machine.on_battery && config_.machine.on_battery()
                              ? "waiting for this computer to be on power"
                          : !idle || *idle < kUserIdleForTraining ? "waiting for this computer to be idle"
                                                                  : nullptr;
    if (waiting != nullptr) {
      host_.runtime.change_status([&](AiStatus& s) {
        // missing_models_ is kept while waiting, so the kinds stay due and each later check
        // repeats the message about the lost folder.
        s.retrain_note = missing_models_.empty()
                             ? fmt::format("Retrain due, {}", waiting)
                             : fmt::format("{} · Retrain due, {}", gone_note(missing_models_), waiting);
      });
      return;
    }
  }

  host_.runtime.change_status([](AiStatus& s) { s.retrain = "running"; });
  publish_busy(true);
  std::vector<std::string> notes;
  for (std::string_view kind : kinds) {
    // Forgotten before the training runs, so after a failure the kind is due again only by its
    // label count and age.
    if (auto it = missing_models_.find(kind); it != missing_models_.end()) missing_models_.erase(it);
    if (auto note = train_one(kind, requested)) notes.push_back(std::move(*note));
  }
  refit_calibration(true);
  std::optional<std::string> joined;
  // Without any notes this stays empty, which clears the note of an earlier run.
  for (const auto& n : notes) joined = joined ? *joined + " \u00b7 " + n : n;
  host_.runtime.change_status([&](AiStatus& s) {
    s.retrain = "idle";
    s.retrain_note = joined;
  });
  publish_busy(false);
  // train_one doesn't touch the status, so it is brought up to date after the last row is written.
  refresh_status_counts();
}

// Marks active models whose folder has vanished as inactive, and returns true when it found some.
// A retired row is no longer active, so the next call passes over it and the message is printed
// once for each loss.
bool AiWorker::retire_missing_models() {
  std::vector<std::string> gone;
  for (std::string_view kind : {store::kKindCategory, store::kKindProject}) {
    auto active = store::active_model_artifact(conn_, kind);
    if (!active || !*active) continue;
    std::error_code ec;
    // An error while looking is not proof that the folder is gone, so the model stays active.
    if (fs::exists((*active)->path, ec) || ec) continue;
    auto retired = with_store(host_.state, [&](activity::ActivityStore& s) {
      return s.connection.execute("UPDATE model_artifacts SET active = 0 WHERE id = ?1;", (*active)->id);
    });
    if (!retired) {
      print_line(fmt::format("ai worker: personal model: {}", retired.error()));
      // The row is still active after a failed update, so a later call tries again.
      continue;
    }
    missing_models_.emplace(kind);
    gone.push_back((*active)->path);
  }
  if (gone.empty()) return false;
  std::string paths;
  for (const auto& p : gone) paths += (paths.empty() ? "" : ", ") + p;
  print_line(fmt::format("ai worker: personal model: the model folder is gone: {}", paths));
  host_.runtime.change_status([&](AiStatus& s) {
    // Only the category model counts for this flag; losing just the project model leaves it alone.
    if (missing_models_.contains(store::kKindCategory)) s.personal_model = false;
    s.retrain_note = gone_note(missing_models_);
  });
  // The next pass looks at once whether the retraining can run.
  last_retrain_check_.reset();
  return true;
}

// Trains one kind and returns the note for the user, or nothing when there is nothing to say. The
// inner function lets every error leave through TRY or a return, and the end turns it into a
// printed line and a note.
std::optional<std::string> AiWorker::train_one(std::string_view kind, bool requested) {
  const std::string label = fmt::format("{} model", kind);
  auto step = [&]() -> util::Result<std::optional<std::string>, std::string> {
    // Read before the rows: a reset that comes after this point shows as a changed time when the
    // model is recorded.
    const std::int64_t reset = TRY(store::learning_reset_at(conn_));
    const auto rows = TRY(training_rows(conn_, kind));
    std::optional<std::string> needs;
    std::set<std::string> labels;
    for (const auto& r : rows) labels.insert(r.label);
    if (rows.size() < kMinTrainingRows)
      needs = fmt::format("needs {} reviewed entries, has {}", kMinTrainingRows, rows.size());
    else if (labels.size() < 2)
      needs = fmt::format("needs reviewed entries in {}",
                          kind == store::kKindCategory ? "at least two categories"
                                                       : "at least two projects (No project counts as one)");
    if (needs) {
      // Only a request is told what the project model lacks; the category model's needs are
      // reported either way.
      if (kind == store::kKindProject && !requested) return std::nullopt;
      return fmt::format("{}: {}", capitalize(label), *needs);
    }
    const auto current = TRY(store::active_model_artifact(conn_, kind));

    TRY(create_ml_dir(config_.ml_dir));
    const fs::path dataset = config_.ml_dir / fmt::format("{}-train.jsonl", kind);
    // A fresh id for each training keeps the new model out of the folder of the one still in use.
    const fs::path out = config_.ml_dir / fmt::format("{}-{}.mlmodelc", kind, util::uuid_v7());
    std::vector<std::pair<std::string, std::string>> holdout;
    for (const auto& r : rows)
      if (store::held_out(r.entry_id)) holdout.emplace_back(r.text, r.label);
    auto written = write_dataset(dataset, rows);
    // Starts as an error that each branch below replaces, so the cleanup and the error check are
    // written once for all outcomes.
    util::Result<json::Value, std::string> reply = std::unexpected(std::string());
    if (!written) {
      reply = std::unexpected(written.error());
    } else if (auto running = sidecar_.ensure_running(); !running) {
      reply = std::unexpected(running.error());
    } else {
      publish_busy(true);
      json::Value params = json::Value::object();
      params["dataset"] = dataset.string();
      params["out"] = out.string();
      reply = sidecar_.call("train", params, sidecar::kTrainTimeout);
    }
    std::error_code ec;
    // Done before the reply is looked at, so the file with the user's entries is removed after a
    // failed training too.
    fs::remove(dataset, ec);
    publish_busy(true);
    if (!reply) return std::unexpected(reply.error());
    auto trained = read_trained(*reply);
    if (!trained) return std::unexpected(fmt::format("bad {} reply: {}", "train", trained.error()));

    std::optional<double> old_accuracy;
    if (current && !holdout.empty()) old_accuracy = evaluate_personal_model(current->path, holdout);
    // The old model stays only when both scores are known and the new one is lower: 0.5 against
    // 1.0 keeps it, while a tie or a missing score activates the new one.
    const bool activate =
        !(trained->holdout_accuracy && old_accuracy && *trained->holdout_accuracy < *old_accuracy);

    const std::int64_t now = now_ms();
    const bool recorded = TRY(with_store(host_.state, [&](activity::ActivityStore& s) -> db::Result<bool> {
      if (TRY(store::learning_reset_at(s.connection)) != reset) return false;
      if (activate) TRY(s.connection.execute("UPDATE model_artifacts SET active = 0 WHERE kind = ?1;", kind));
      // A model that lost the comparison is recorded as well, with active = 0.
      TRY(s.connection.execute(R"sql(
        INSERT INTO model_artifacts (id, kind, path, trained_at, n_examples, holdout_acc, active)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql",
                               util::uuid_v7(), kind, trained->path, now,
                               static_cast<std::int64_t>(trained->train_examples), trained->holdout_accuracy,
                               activate));
      TRY(store::prune_model_artifacts(s.connection, kind));
      return true;
    }));
    if (!recorded) {
      // No row was written for this folder, so nothing else would lead to it later.
      remove_model_folder(config_.ml_dir, trained->path);
      return std::string("learned data was reset");
    }
    if (!activate) {
      remove_model_folder(config_.ml_dir, trained->path);
      return fmt::format("Kept the current {}: the new one scored {}% vs {}% on the holdout", label,
                         percent(*trained->holdout_accuracy), percent(*old_accuracy));
    }
    // The old folder goes only after the new row is stored, so a failed write leaves the old model
    // usable.
    if (current) remove_model_folder(config_.ml_dir, current->path);
    if (trained->holdout_accuracy)
      return fmt::format("{} updated ({}% on the holdout)", capitalize(label),
                         percent(*trained->holdout_accuracy));
    return fmt::format("{} updated", capitalize(label));
  };
  auto note = step();
  if (note) return *note;
  print_line(fmt::format("ai worker: retraining the {} failed: {}", label, note.error()));
  return fmt::format("Retraining the {} failed: {}", label, note.error());
}

}  // namespace ai::worker
