// The AI worker: the background thread that turns captured activity into
// suggested categories and projects. Each pass rebuilds the recent entries,
// queues the open entry for live classification, works up to 10 due jobs
// (classify or embed), stops an idle sidecar, re-checks the engines,
// retrains the personal models when due, refits the calibration and keeps
// AiStatus current; then it waits for a wake-up, at most 30 s. It reads on a
// connection of its own and writes on the store's connection under the store
// lock, one short step at a time, never while it waits for the sidecar.
// Everything here runs on the worker's own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "activity/segment.h"
#include "activity/time_entry.h"
#include "ai/ai_runtime.h"
#include "ai/block_features.h"
#include "ai/classify_jobs.h"
#include "ai/model_step.h"
#include "ai/sidecar/sidecar_client.h"
#include "ai/suggestion_builder.h"
#include "state/app_state.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace ai::worker {

using Clock = sidecar::Clock;

// What the worker reaches of the running program.
struct WorkerHost {
  AppState& state;
  AiRuntime& runtime;
  // Sends an event to every window; failures are the sender's business.
  std::function<void(std::string_view event, const json::Value& payload)> emit;
};

// Whether the computer suits an automatic retraining right now.
struct MachineProbe {
  // Milliseconds since the last user input; none when unknown.
  std::function<std::optional<std::int64_t>()> idle_ms = [] { return std::nullopt; };
  std::function<bool()> on_battery = [] { return false; };
  std::function<bool()> low_power = [] { return false; };
};

struct WorkerConfig {
  std::string db_path;
  std::filesystem::path ml_dir;
  sidecar::Options sidecar;
  MachineProbe machine;
  std::function<std::int64_t()> now_ms;  // wall clock; activity::now_ms when empty
};

// One field's evidence and the block's outcome, as classification hands it
// to the apply step.
struct ClassifiedBlock {
  std::string entry_id;
  std::optional<store::ScoredSuggestion> category;
  std::optional<store::ScoredSuggestion> project;
  std::optional<store::Dominant> dominant;
  std::string model_version;
  std::optional<std::string> description;
  bool category_rule = false;
  bool project_rule = false;
  bool suggest_projects = false;
  bool auto_accept = false;
  std::uint32_t auto_accept_percent = 95;
};

struct BlockEvidence;

class AiWorker {
 public:
  // Opens the worker's own connection; the error is the database's text.
  static util::Result<std::unique_ptr<AiWorker>, std::string> open(WorkerHost host, WorkerConfig config);
  ~AiWorker();

  // Start of the loop: the metrics indexes and the energy roll-up are added
  // when missing, jobs a crash left running are queued again, then the
  // engines are checked.
  void start();
  // One pass; true when a job is due, so the next pass should follow at once.
  bool pass();
  // start(), then passes and waits until a stop is asked.
  void run(std::stop_token stop);

  // Steps, open to the tests.
  void refresh_engine();
  std::optional<sidecar::Capabilities> embedding_engine();
  void apply_capabilities();
  void refresh_status_counts();
  void refit_calibration(bool force);
  void retrain(bool requested);
  // An active personal model whose folder is gone (deleted by hand, a
  // cleaner, a restored backup) is no longer used: its row becomes inactive,
  // one line is printed, the status says the model is gone and that kind's
  // retraining is due. True when a model was retired.
  bool retire_missing_models();
  // Up to 10 due jobs, each marked running, worked and marked done or failed.
  void run_due_jobs();
  // Copies a long write-ahead log back into the database on the worker's own
  // connection, so that no commit under the store lock has to.
  void checkpoint_log();
  util::Result<void, std::string> run_job(const store::DueJob& job);
  util::Result<void, std::string> classify_job(const std::string& entry_id);
  util::Result<void, std::string> embed_job(const std::string& entry_id);
  util::Result<void, std::string> apply_suggestions(const ClassifiedBlock& block);
  util::Result<std::optional<std::vector<float>>, std::string> embed_block(
      const std::string& entry_id, const features::BlockFeatures& block,
      const std::optional<sidecar::Capabilities>& caps);
  std::optional<store::VoteMap> personal_predict(std::string_view kind, const std::string& text);
  std::optional<double> evaluate_personal_model(
      const std::string& model_path, const std::vector<std::pair<std::string, std::string>>& holdout);

  db::Connection& connection() { return conn_; }
  sidecar::SidecarClient& sidecar() { return sidecar_; }

 private:
  AiWorker(WorkerHost host, WorkerConfig config, db::Connection conn,
           std::shared_ptr<const std::atomic<int>> store_log);

  std::int64_t now_ms() const;
  Clock::time_point monotonic() const { return config_.sidecar.now(); }
  void emit_entries_changed();
  void emit_suggestion_ready(const std::string& entry_id);
  void set_last_error(const std::string& error);
  void publish_busy(bool busy);
  void status_from_capabilities(const sidecar::Capabilities& caps, bool running);
  // Whether a periodic engine check could find a different engine.
  bool engine_may_change() const;
  void requeue_fallback_suggestions();
  void record_job_failure(const store::DueJob& job, const std::string& error);
  util::Result<std::optional<activity::TimeEntry>, std::string> load_entry(const std::string& id);
  util::Result<std::vector<activity::Segment>, std::string> load_block_segments(
      const activity::TimeEntry& entry);
  // The classify job's steps: what the block, the rules, the neighbours and
  // the personal models say; then the language model's votes, asked again
  // with samples when its first answer leaves a field unsettled (none when
  // the call fails, which is recorded as the last error).
  util::Result<BlockEvidence, std::string> gather_evidence(const activity::TimeEntry& entry,
                                                           const settings::Settings& settings);
  std::optional<ModelClassification> ask_model(const BlockEvidence& evidence,
                                               const settings::Settings& settings);
  std::optional<std::string> train_one(std::string_view kind, bool requested);

  WorkerHost host_;
  WorkerConfig config_;
  db::Connection conn_;
  // The log length the store's commits leave; none when the store lock was
  // poisoned at opening.
  std::shared_ptr<const std::atomic<int>> store_log_;
  sidecar::SidecarClient sidecar_;
  std::optional<sidecar::Capabilities> applied_capabilities_;
  std::optional<Clock::time_point> last_rebuild_;
  std::optional<Clock::time_point> last_engine_check_;
  std::optional<Clock::time_point> last_retrain_check_;
  std::optional<Clock::time_point> last_refit_;
  // Kinds whose active model vanished and has not been trained again.
  std::set<std::string, std::less<>> missing_models_;
  // A job could not be marked running: wait before the next pass instead of
  // taking the same job again at once.
  bool jobs_blocked_ = false;
};

// The thread body: opens the worker and runs it until a stop is asked; a
// database that cannot be opened prints one line and ends the thread.
void worker_main(WorkerHost host, WorkerConfig config, std::stop_token stop);

// Texts the retraining notes and the status share with the commands.
std::string capitalize(std::string_view text);

}  // namespace ai::worker
