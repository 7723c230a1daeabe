// Test support: a real data directory with AppState, an AiRuntime that
// records its status events, and an AiWorker on the same activity.db with a
// hand-moved monotonic clock and a fixed wall clock. Tests only.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_runtime.h"
#include "ai/testing/fake_sidecar.h"
#include "ai/worker.h"
#include "state/app_state.h"
#include "testing/entry_rows.h"
#include "testing/temp_dir.h"

namespace testing_support {

// 2026-12-01 10:00:00 UTC.
inline constexpr std::int64_t kWallNow = 1'796'119'200'000;

// Owns what its workers refer to: the host holds references to the state and the runtime, and the
// callbacks capture this object, so each worker must be destroyed before the fixture.
class WorkerFixture {
 public:
  WorkerFixture() : runtime_([this](const ai::AiStatus& s) { record("ai-status-changed", ai::to_json(s)); }) {
    // Set before AppState opens, so that a lookup of the user's configuration directory lands in
    // the temporary one. The variable belongs to the whole process, so two fixtures alive at once
    // would share the later value.
    setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    auto state = AppState::open(data_dir());
    if (!state) {
      ADD_FAILURE() << state.error();
      // A constructor cannot return the failure, and a test could not go on without a state.
      std::abort();
    }
    state_ = std::move(*state);
  }
  ~WorkerFixture() { unsetenv("XDG_CONFIG_HOME"); }

  std::filesystem::path data_dir() const { return root_.path() / "data"; }
  std::filesystem::path ml_dir() const { return data_dir() / "ml"; }
  std::string db_path() const { return (data_dir() / "activity.db").string(); }
  AppState& state() { return *state_; }
  ai::AiRuntime& runtime() { return runtime_; }
  const TempDir& root() const { return root_; }

  // A worker; without `sidecar` this build has no sidecar program.
  std::unique_ptr<ai::worker::AiWorker> worker(std::optional<std::filesystem::path> sidecar = std::nullopt) {
    ai::worker::WorkerConfig config;
    config.db_path = db_path();
    config.ml_dir = ml_dir();
    config.sidecar.executable = std::move(sidecar);
    config.sidecar.wait_for = [this](std::string_view method, unsigned s) {
      // second_ms is read at each call, so a test may change it after the worker is made: 20 turns
      // a 15 s time-out into 300 ms.
      return testing_support::short_waits(method, s, second_ms);
    };
    config.sidecar.now = [this] { return mono; };
    // Assigned once, here, unlike the clocks, which are read on each call: a test sets `machine`
    // before it asks for a worker.
    config.machine = machine;
    config.now_ms = [this] { return wall; };
    ai::worker::WorkerHost host{*state_, runtime_,
                                [this](std::string_view event, const json::Value& p) { record(event, p); }};
    auto w = ai::worker::AiWorker::open(host, std::move(config));
    if (!w) {
      ADD_FAILURE() << w.error();
      std::abort();
    }
    return std::move(*w);
  }

  // Runs `f` on the store's connection under its lock.
  template <class F>
  auto with_db(F f) {
    // The lock is held until `f` has returned, and the plain auto return type hands back a value,
    // not a reference into the connection.
    auto store = state_->store.lock_ignoring_poison();
    return f(store->connection);
  }

  std::vector<std::string> event_names() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, payload] : events_) names.push_back(name);
    return names;
  }
  std::vector<json::Value> payloads(std::string_view name) {
    std::lock_guard lock(mutex_);
    std::vector<json::Value> out;
    for (const auto& [n, payload] : events_)
      if (n == name) out.push_back(payload);
    return out;
  }
  void clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  std::chrono::steady_clock::time_point mono =
      std::chrono::steady_clock::time_point{} + std::chrono::hours(1000);
  // Independent of `mono`: job due times follow this one, while the sidecar's back-off follows
  // `mono`, so a test has to move the one it means.
  std::int64_t wall = kWallNow;
  int second_ms = 1000;
  ai::worker::MachineProbe machine;

 private:
  void record(std::string_view event, const json::Value& payload) {
    // Status changes and worker events go into one list, which keeps their order relative to each
    // other.
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), payload);
  }

  TempDir root_;
  std::unique_ptr<AppState> state_;
  ai::AiRuntime runtime_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, json::Value>> events_;
};

}  // namespace testing_support
