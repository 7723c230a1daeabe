/*
 * Answers the interface's AI and energy requests by working on the shared store, the read
 * connection and the worker's runtime, then shaping the result as JSON. TRY ends a command at the
 * first failed lock or statement and hands its error text back, so the steps after it don't run.
 * Where a command wakes the worker itself, it changes the shared state first, so the woken worker
 * finds the new state.
 */
#include "ai/commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "activity/store_entries.h"
#include "ai/classify_jobs.h"
#include "ai/embeddings.h"
#include "ai/energy_sampler.h"
#include "ai/energy_summary.h"
#include "ai/metrics.h"
#include "ai/ml_folder.h"
#include "util/try.h"

namespace ai::commands {

Reply ai_status(AiRuntime& runtime) { return to_json(runtime.status_snapshot()); }

Reply retry_classification(AppState& state, const std::string& id, std::int64_t now_ms,
                           const std::function<void()>& entries_changed) {
  {
    // The status check and the enqueue share one hold of the lock, so no other holder can approve
    // the entry between them.
    auto store = TRY(state.store.lock(kLockPoisoned));
    const auto entry = TRY(activity::get_time_entry(*store, id));
    if (entry.status == activity::EntryStatus::Approved)
      return std::unexpected(std::string("Approved entries are locked. Unapprove to change them."));
    TRY(store::enqueue_job(store->connection, id, store::JobKind::Classify, now_ms));
  }
  // Calling an empty std::function throws, so a caller without a listener may pass none.
  if (entries_changed) entries_changed();
  return json::Value(nullptr);
}

Reply resolve_rule_suggestion(AppState& state, const store::RuleSuggestion& suggestion, bool accept,
                              std::int64_t now_ms) {
  auto store = TRY(state.store.lock(kLockPoisoned));
  TRY(store::apply_rule_suggestion(store->connection, suggestion, accept, now_ms));
  return json::Value(nullptr);
}

Reply ai_metrics(AppState& state, std::uint32_t days, std::int64_t now_ms) {
  auto reader = TRY(state.reader.lock(kLockPoisoned));
  return metrics::to_json(TRY(metrics::load_metrics(*reader, days, now_ms)));
}

Reply ai_retrain(AiRuntime& runtime) {
  // "queued" is set before the flag: the other way round, a worker that picks the request up
  // quickly could have its "running" overwritten.
  runtime.change_status([](AiStatus& s) {
    s.retrain = "queued";
    s.retrain_note.reset();
  });
  runtime.retrain_requested.store(true, std::memory_order_release);
  runtime.wake();
  return to_json(runtime.status_snapshot());
}

Reply ai_reset_learned(AppState& state, AiRuntime& runtime, const std::filesystem::path& ml_dir,
                       std::uint32_t days, std::int64_t now_ms) {
  json::Value reply;
  {
    auto store = TRY(state.store.lock(kLockPoisoned));
    db::Connection& conn = store->connection;
    // The folder paths are collected first because the transaction below deletes the rows that
    // hold them.
    std::vector<std::string> paths;
    {
      auto st = TRY(conn.query("SELECT path FROM model_artifacts WHERE path != ''"));
      while (TRY(st.step())) paths.push_back(st.get_text(0));
    }
    {
      auto tx = TRY(db::Transaction::begin(conn));
      // Embedding jobs in a state other than queued or failed keep their rows.
      TRY(conn.exec(R"sql(
        DELETE FROM model_artifacts;
        DELETE FROM entry_embeddings;
        DELETE FROM classify_jobs WHERE kind = 'embed' AND state IN ('queued', 'failed');)sql"));
      // Retraining and calibration read this time before they start and compare it again before
      // saving, so a result computed across the reset is dropped.
      TRY(
          conn.execute("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET "
                       "value = excluded.value",
                       store::kLearningResetKey, std::to_string(now_ms)));
      TRY(tx.commit());
    }
    // Folders go only after the commit; a reset that fails earlier leaves them in place.
    for (const auto& path : paths) remove_model_folder(ml_dir, path);
    reply = metrics::to_json(TRY(metrics::load_metrics(conn, days, now_ms)));
  }
  runtime.change_status([](AiStatus& s) {
    s.outcomes = 0;
    s.personal_model = false;
    s.calibrated = false;
    s.retrain_note.reset();
  });
  runtime.wake();
  return reply;
}

Reply get_energy_summary(AppState& state, std::optional<std::uint32_t> days, std::int64_t now_ms) {
  // The battery files are read before the lock is taken, so slow file access doesn't hold up other
  // readers.
  const energy::PowerState power = energy::read_power_state();
  auto reader = TRY(state.reader.lock(kLockPoisoned));
  return energy::to_json(
      TRY(energy::compute_summary(*reader, days.value_or(7), power, std::nullopt, now_ms)));
}

Reply query_energy_history(AppState& state, std::optional<std::uint64_t> since_ms,
                           std::optional<std::uint32_t> limit) {
  // Missing gives 500, 0 becomes 1 and 9000 becomes 5000.
  const std::uint32_t n = std::clamp<std::uint32_t>(limit.value_or(500), 1, 5000);
  // The cap comes before the cast, since a value above INT64_MAX would otherwise turn negative.
  const auto since = static_cast<std::int64_t>(std::min<std::uint64_t>(since_ms.value_or(0), INT64_MAX));
  auto reader = TRY(state.reader.lock(kLockPoisoned));
  json::Value out = json::Value::array();
  for (const auto& s : TRY(energy::query_history(*reader, since, n))) out.push_back(energy::to_json(s));
  return out;
}

Reply reset_energy_history(AppState& state, std::int64_t now_ms,
                           const std::function<void(const json::Value&)>& energy_changed) {
  {
    // This block releases the store before the reader is locked below.
    auto store = TRY(state.store.lock(kLockPoisoned));
    TRY(energy::delete_all_samples(store->connection));
  }
  const energy::PowerState power = energy::read_power_state();
  json::Value summary;
  {
    auto reader = TRY(state.reader.lock(kLockPoisoned));
    summary = energy::to_json(TRY(energy::compute_summary(*reader, 7, power, std::nullopt, now_ms)));
  }
  if (energy_changed) energy_changed(summary);
  return summary;
}

}  // namespace ai::commands
