/*
 * Carries wake-ups to the worker and status changes to the listener, and turns the status into
 * JSON. The two paths use separate locks, so waking the worker does not wait on a status change.
 */
#include "ai/ai_runtime.h"

#include <thread>

namespace ai {

json::Value to_json(const AiStatus& s) {
  json::Value v = json::Value::object();
  v["engine"] = s.engine;
  v["llm"] = s.llm;
  v["embed"] = s.embed;
  v["personalModel"] = s.personal_model;
  v["sidecar"] = s.sidecar;
  if (s.os) v["os"] = *s.os;
  v["queued"] = s.queued;
  v["outcomes"] = s.outcomes;
  v["calibrated"] = s.calibrated;
  v["retrain"] = s.retrain;
  if (s.retrain_note) v["retrainNote"] = *s.retrain_note;
  if (s.last_error) v["lastError"] = *s.last_error;
  return v;
}

AiRuntime::AiRuntime(StatusListener on_status_changed) : on_status_changed_(std::move(on_status_changed)) {}

void AiRuntime::wake() {
  {
    std::lock_guard lock(wake_mutex_);
    // Set under the mutex, so that a waiter cannot miss it between testing the flag and going to
    // sleep.
    pending_ = true;
  }
  wake_signal_.notify_one();
}

void AiRuntime::wait(std::chrono::milliseconds timeout, std::stop_token stop) {
  std::unique_lock lock(wake_mutex_);
  wake_signal_.wait_for(lock, stop, timeout, [this] { return pending_; });
  // Several wakes before this point end one wait, not several.
  pending_ = false;
}

bool AiRuntime::wake_pending() {
  std::lock_guard lock(wake_mutex_);
  return pending_;
}

void AiRuntime::change_status(const std::function<void(AiStatus&)>& change) {
  std::optional<AiStatus> after;
  {
    auto status = status_.lock("poisoned");
    if (!status) return;
    AiStatus before = **status;
    change(**status);
    if (**status == before) return;
    // Copied so that the listener runs without the lock and can itself ask for a snapshot.
    after = **status;
  }
  if (on_status_changed_) on_status_changed_(*after);
}

AiStatus AiRuntime::status_snapshot() {
  auto status = status_.lock("poisoned");
  if (!status) return AiStatus::starting();
  return **status;
}

}  // namespace ai
