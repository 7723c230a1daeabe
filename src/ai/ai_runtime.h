// AiRuntime: what the AI worker shares with the rest of the program: the
// wake-up signal it waits on, the AiStatus the AI screens show, and the
// sidecar's process id, busy and retrain flags. Built once at start-up and
// alive for the whole process; every member is safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "util/guarded_lock.h"
#include "util/json_reader.h"

namespace ai {

// The suggestion engine's state as the AI screens show it.
struct AiStatus {
  std::string engine = "starting";  // "starting", "rules", "fallback", "full"
  std::string llm = "unknown";
  bool embed = false;
  bool personal_model = false;
  std::string sidecar = "stopped";  // "running", "stopped", "unavailable"
  std::optional<std::string> os;
  std::uint32_t queued = 0;
  std::uint32_t outcomes = 0;
  bool calibrated = false;
  std::string retrain = "idle";  // "idle", "queued", "running"
  std::optional<std::string> retrain_note;
  std::optional<std::string> last_error;

  static AiStatus starting() { return {}; }
  bool operator==(const AiStatus&) const = default;
};

// The record's JSON, keys in declaration order, absent options left out.
json::Value to_json(const AiStatus& status);

class AiRuntime {
 public:
  // Called with the whole status after every change that altered it, with
  // no lock held; the program emits "ai-status-changed" from it.
  using StatusListener = std::function<void(const AiStatus&)>;

  explicit AiRuntime(StatusListener on_status_changed = {});
  AiRuntime(const AiRuntime&) = delete;
  AiRuntime& operator=(const AiRuntime&) = delete;

  // Ends the worker's current or next wait at once.
  void wake();
  // The worker's wait: until woken or `timeout` passed or a stop was asked;
  // consumes the wake-up. A poisoned wake lock sleeps the full time.
  void wait(std::chrono::milliseconds timeout, std::stop_token stop);
  // Whether a wake-up waits to be consumed; the wait is not touched.
  bool wake_pending();

  // Copy, change, compare; tells the listener after unlocking when the
  // status differs. A poisoned status lock drops the change.
  void change_status(const std::function<void(AiStatus&)>& change);
  // A copy; the start-up status when the lock is poisoned.
  AiStatus status_snapshot();

  std::atomic<std::uint32_t> sidecar_pid{0};
  std::atomic<bool> retrain_requested{false};
  std::atomic<bool> busy{false};

 private:
  StatusListener on_status_changed_;
  std::mutex wake_mutex_;
  std::condition_variable_any wake_signal_;
  bool pending_ = false;
  util::Guarded<AiStatus> status_;
};

}  // namespace ai
